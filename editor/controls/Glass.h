#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Frosted-glass drawing shared by the editor's panels, toggles and menus.
namespace zel
{
// A rounded panel: tint at tintAlpha (the tint's own alpha is replaced), then a
// thin white rim that is brightest along the top edge and fades over 40 px.
void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour tint, float tintAlpha);

// Box-blurs a quarter-size copy of source (block averages) (three horizontal and vertical
// passes of 2 * radius + 1 samples, edges repeating) and returns it at that
// quarter size; the caller stretches it when drawing. An invalid source gives
// an invalid image.
juce::Image blurImage (const juce::Image& source, int radius);

// The backdrop that glass surfaces show through: a snapshot of the
// component's local bounds at scale 1, blurred with radius 9.
juce::Image blurredBackdrop (juce::Component& component);
} // namespace zel
