#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// One factory preset: the twelve parameters it sets. Every other parameter
// except linear phase, its quality and bypass goes back to its default.
struct FactoryPreset
{
    const char* name;
    float width; // degrees
    float rangeLow;  // Hz
    float rangeHigh; // Hz
    bool inPhase;
    bool split;
    float crossover1; // Hz
    bool section1On;
    float section1Width; // degrees
    bool section1InPhase;
    bool section2On;
    float section2Width; // degrees
    bool section2InPhase;
};

extern const std::array<FactoryPreset, 7> factoryPresets;

// User preset files and the factory table, shared by the preset bar.
namespace presets
{
// Item ids of the preset list: user files 1..999, factory presets from 1000.
constexpr int firstFactoryId = 1000;
constexpr int maxUserPresets = firstFactoryId - 1;

// The parameters a factory preset sets, as (identifier, plain value), in the
// order they are set; "split" comes last so the layout changes once.
std::array<std::pair<const char*, float>, 12> settingsOf (const FactoryPreset&);

// The user's preset folder; computed afresh, never created here.
juce::File folder();

// The "*.xml" files directly inside folder, sorted by full path with every
// character compared in upper case; at most maxUserPresets of them, so item
// id k is element k - 1. A missing folder gives none.
std::vector<juce::File> listUserFiles (const juce::File& folder);

// The name shown for a preset file: its name before the last ".".
juce::String presetName (const juce::File&);

// The text of a user file's item in the list: its name, marked once the
// file has been refused so that the list shows it loaded nothing.
juce::String itemText (const juce::File&, bool loaded);

// A typed name without the white space of any kind, or the characters that
// show nothing, at either end: names that look the same are the same name.
// A variation selector or tag at the end is kept unless it follows what is
// trimmed; direction marks are kept for nameProblem to refuse.
juce::String trimName (const juce::String& name);

// Why a trimmed name cannot name a preset file, in one line; empty when it can.
// A name is a plain file name: never a path, a hidden file, a device name on
// any system, or longer than a file name may be. An untrimmed name is refused.
juce::String nameProblem (const juce::String& name);

// The state a user preset file holds, read as a host's state is (see
// stateguard::readState), or nothing. Only a regular file is read, and at
// most stateguard::maxTextBytes + 1 bytes of it: a FIFO, a device or a link
// to one is refused unread.
std::optional<juce::ValueTree> readPresetFile (const juce::File&, const juce::AudioProcessorValueTreeState&);

// Writes xml to file in the framework's default text format, replacing an
// existing file only once the whole text is written. False when it failed.
bool writePresetFile (const juce::XmlElement& xml, const juce::File& file);
} // namespace presets
