#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's fixed colours, its theme record and its font.
namespace zel
{
namespace palette
{
extern const juce::Colour accent;          // slider value bar default, menu highlight, focus outlines
extern const juce::Colour outline;         // alert window outline
extern const juce::Colour inputBackground; // text editors and labels being edited
extern const juce::Colour ghostOutline;    // outline of a button with a transparent face
extern const juce::Colour track;           // slider, range and meter tracks
extern const juce::Colour viewAccent;      // the editor's accent
extern const juce::Colour outputAccent;    // output slider and correlation meter
} // namespace palette

struct Theme
{
    juce::Colour background; // window background
    juce::Colour surface;    // alert window background
    juce::Colour control;    // button faces, combo boxes, text editor outline
    juce::Colour text;       // primary text, caret, slider thumb
    juce::Colour textDim;    // secondary text
};

extern const Theme defaultTheme;

// Every text of the editor uses the family "Mulish", requested by name; the
// platform substitutes another face when it is not installed. Height in
// logical pixels; styleFlags are juce::Font's (0 plain, 1 bold).
juce::Font mulishFont (float height, int styleFlags = juce::Font::plain);
} // namespace zel
