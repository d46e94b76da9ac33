/*
 * Defines the shared colours and the default theme declared in the header, and builds the editor's
 * font by requesting the Mulish family by name through font options.
 */
#include "editor/controls/Palette.h"

namespace zel
{
namespace palette
{
const juce::Colour accent = juce::Colour::fromRGB (22, 28, 252);
const juce::Colour outline = juce::Colour::fromRGB (71, 72, 83);
const juce::Colour inputBackground = juce::Colour::fromRGB (14, 15, 20);
const juce::Colour ghostOutline = juce::Colour::fromRGB (138, 139, 149);
const juce::Colour track = juce::Colour::fromRGB (46, 47, 55);
const juce::Colour viewAccent { 0xff2fa8e0 };
const juce::Colour outputAccent { 0xff9aa0b8 };
} // namespace palette

// The values follow the struct's field order: background, surface, control, text, textDim.
const Theme defaultTheme { juce::Colour (0xff050507), juce::Colour (0xff161617), juce::Colour (0xff2f3038),
                           juce::Colour (0xffeeeff4), juce::Colour (0xff888b99) };

juce::Font mulishFont (float height, int styleFlags)
{
    return juce::Font (juce::FontOptions ("Mulish", height, styleFlags));
}
} // namespace zel
