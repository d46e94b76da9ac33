#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <optional>
#include <vector>

// Saved states come from hosts, damaged project files and other people's
// projects; preset files from anywhere a user copies them. Both are read here,
// once, by one strict reader of the plug-in's own: the framework's XML parser
// never sees their text.
//
// The reader takes exactly the text the framework's writer makes of the
// parameter tree, on one line (host states) or indented (preset files): an
// optional byte order mark and XML declaration, white space and comments, a
// root element, and the root's child elements, each with attributes and at
// most text and comments inside. Attribute values may use either quote and
// the five predefined entities and character references. Anything else (a
// processing instruction other than the declaration, CDATA, a document type,
// an element inside a child, an unknown entity, a character reference of
// more than 12 decimal or 8 hexadecimal digits, a mismatched end tag, text
// after the root) refuses the whole text. Bytes are taken as they are: the
// text ends at its first zero byte, names are ASCII, and any other byte,
// valid UTF-8 or not, is a character of text, of a comment or of a value.
// The reader never recurses, and reads each byte a bounded number of times.
namespace stateguard
{
// A real state is a few kilobytes; a longer text is refused unread.
constexpr size_t maxTextBytes = 1 << 20;

// Where a text comes from. A preset file is refused as a whole when one of
// its PARAM children gives a value that is not a finite number; a host's
// state keeps that parameter's current value and takes the rest.
enum class Source
{
    hostState,
    presetFile
};

// What a text sets: for each parameter of the tree, in parameter order, the
// last value given for its id by a child of any tag that is a finite number.
struct Reading
{
    std::vector<std::optional<float>> values;
    bool unusablePresetValue = false; // a PARAM child's value is not a finite number
};

// The reading of text (size bytes, not zero-terminated) for apvts's
// parameters, or nothing when the text is refused: longer than maxTextBytes,
// outside the format above, or with a root tag other than apvts's state type
// (compared without regard to ASCII case).
std::optional<Reading> readText (const char* text, size_t size, const juce::AudioProcessorValueTreeState& apvts);

// The tree to hand to apvts.replaceState for a text from source, or nothing
// when it is refused. The tree holds one "PARAM" child per parameter, in
// parameter order, and nothing else: each read value brought into the
// parameter's range and steps as the parameter will hold it, every other
// parameter at its current value.
std::optional<juce::ValueTree> readState (const char* text, size_t size, const juce::AudioProcessorValueTreeState& apvts,
                                          Source source);

// readState for a host's state block: the framework's header (magic, then a
// text length that is positive as a signed number), and the text it frames.
std::optional<juce::ValueTree> readHostState (const void* block, int sizeInBytes, const juce::AudioProcessorValueTreeState& apvts);

// The number a saved value's text holds: its leading decimal number (ASCII
// white space skipped, anything after the number ignored), read as the
// framework reads numbers but without overflow and whatever the locale.
// Nothing when the text does not start with a number, or when the number is
// not a finite float.
std::optional<float> parseFiniteValue (const char* text, size_t size);
std::optional<float> parseFiniteValue (const juce::String& text);
} // namespace stateguard
