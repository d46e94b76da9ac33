/*
 * A compact switch that shows the current linear-phase setting as "Low" or "High" next to a down
 * chevron. Clicking it opens a two-item popup menu, and the menu reports the picked index through
 * onChange. The switch never changes choice itself. mouseEnter and mouseExit only track hovered,
 * which paint reads to pick the text colour. The active flag dims the whole drawing to 55% alpha.
 */
#include "editor/Editor.h"

#include "editor/controls/Palette.h"

using QualitySwitch = ZelTovinAudioProcessorEditor::QualitySwitch;

void QualitySwitch::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void QualitySwitch::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void QualitySwitch::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("Linear phase");
    // Item IDs are choice + 1 because an async result of 0 means the menu was dismissed. The
    // callback subtracts 1 again, so picking "High" (ID 2) calls onChange (1).
    menu.addItem (1, "Low latency", true, choice == 0);
    menu.addItem (2, "High", true, choice == 1);

    // When getMenuOptions is set, the owner supplies the menu options. Otherwise the menu is only
    // anchored to this switch.
    const auto options = getMenuOptions ? getMenuOptions (this) : juce::PopupMenu::Options().withTargetComponent (this);
    // The SafePointer becomes null if the switch is deleted before the asynchronous menu returns,
    // so the callback then does nothing.
    menu.showMenuAsync (options,
                        [safeThis = juce::Component::SafePointer<QualitySwitch> (this)] (int result)
                        {
                            if (safeThis != nullptr && result > 0 && safeThis->onChange)
                                safeThis->onChange (result - 1);
                        });
}

void QualitySwitch::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> area { b.getX() + 0.5f, b.getY() + 2.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                                        juce::jmax (0.0f, b.getHeight() - 5.0f) };

    const auto colour = (hovered ? zel::defaultTheme.text : zel::defaultTheme.textDim).withMultipliedAlpha (active ? 1.0f : 0.55f);
    g.setColour (colour);
    g.setFont (zel::mulishFont (10.5f, juce::Font::bold));
    // Any non-zero choice reads "High". The right 10 px, or less on a narrower switch, stay free
    // for the chevron.
    g.drawText (choice != 0 ? "High" : "Low", area.withTrimmedRight (juce::jmin (10.0f, area.getWidth())),
                juce::Justification::centredRight, true);

    // The chevron is centred 4 px in from the right edge, 6 px wide and 3 px tall, with its tip
    // pointing down.
    const float u = area.getRight() - 4.0f;
    const float v = area.getCentreY();
    juce::Path chevron;
    chevron.startNewSubPath (u - 3.0f, v - 1.5f);
    chevron.lineTo (u, v + 1.5f);
    chevron.lineTo (u + 3.0f, v - 1.5f);
    g.strokePath (chevron, juce::PathStrokeType (1.3f));
}
