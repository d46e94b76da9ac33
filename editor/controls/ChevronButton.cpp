/*
 * Paints the previous or next preset arrow as an open chevron, which brightens while hovered or
 * pressed.
 */
#include "editor/controls/ChevronButton.h"

#include "editor/controls/Palette.h"

ChevronButton::ChevronButton (int pointing) : Button ("chevron"), direction (pointing) {}

void ChevronButton::paintButton (juce::Graphics& g, bool hovered, bool pressed)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // A direction of 1 puts the tip on the right at centre.x + 2.25, and any other value points it
    // left. The chevron is 4.5 px wide and 9 px tall.
    const float dx = direction == 1 ? 2.25f : -2.25f;

    juce::Path chevron;
    chevron.startNewSubPath (centre.x - dx, centre.y - 4.5f);
    chevron.lineTo (centre.x + dx, centre.y);
    chevron.lineTo (centre.x - dx, centre.y + 4.5f);

    g.setColour (hovered || pressed ? zel::defaultTheme.text : zel::defaultTheme.textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
