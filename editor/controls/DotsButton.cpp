/*
 * Paints the settings button as a translucent white pill with three dots in its middle. The pill's
 * alpha rises on hover and drops when pressed.
 */
#include "editor/controls/DotsButton.h"

#include "editor/controls/Palette.h"

DotsButton::DotsButton() : Button ("settings") {}

void DotsButton::paintButton (juce::Graphics& g, bool hovered, bool pressed)
{
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> r { b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (0.0f, b.getWidth() - 2.0f),
                                     juce::jmax (0.0f, b.getHeight() - 2.0f) };

    // Pressed wins over hovered: the fill becomes 0.06 * 0.7 = 0.042 alpha when pressed, or 0.1
    // when only hovered.
    auto fill = juce::Colours::white.withAlpha (0.06f);
    if (pressed)
        fill = fill.withMultipliedAlpha (0.7f);
    else if (hovered)
        fill = juce::Colours::white.withAlpha (0.1f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, r.getHeight() / 2.0f);

    // The dot radius scales with the pill height but is at least 1 px. For example, a 20 px button
    // gives a pill 18 px tall, so m = 1.53 and the dot centres sit 5.2 px apart.
    const float m = juce::jmax (1.0f, 0.085f * r.getHeight());
    const float spacing = 3.4f * m;
    const auto centre = r.getCentre();
    g.setColour (zel::defaultTheme.text);
    for (int i = -1; i <= 1; ++i)
        g.fillEllipse (centre.x + static_cast<float> (i) * spacing - m, centre.y - m, 2.0f * m, 2.0f * m);
}
