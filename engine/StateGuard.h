#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

// Saved states come from hosts, damaged project files and other people's
// projects. These checks let through only what the parameters can hold, and
// keep blocks that could exhaust the framework's recursive XML parser away
// from it.
namespace stateguard
{
// A real state block is a few kilobytes; anything larger is not parsed.
constexpr int maxBlockBytes = 1 << 20;

// A real state nests two levels (the root and one element per parameter);
// anything deeper is not parsed.
constexpr int maxDepth = 4;

// The number a saved value's text holds: its leading decimal number, read as
// the framework reads numbers (leading white space skipped, anything after
// the number ignored). Nothing when the text does not start with a number, or
// when the number is not a finite float.
std::optional<float> parseFiniteValue (const juce::String& text);

// How deeply the framework's parser would nest the elements of this XML text
// (1 for a lone root element). -1 for a text that a saved state never holds
// and that the parser might read differently from this count: a document
// type declaration, an entity other than the five predefined ones and
// character references, or malformed markup.
int elementDepth (const juce::String& xmlText);

// The XML of a state block as `juce::AudioProcessor::getXmlFromBinary` reads
// it, or null when that reads nothing or when the block is larger than
// maxBlockBytes or nested deeper than maxDepth (checked before parsing).
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

// The tree to hand to the parameter tree: one "PARAM" child per parameter of
// apvts, in parameter order, and nothing else. Each value is the last one in
// xml that parses as a finite number (children of any tag with that "id"),
// brought into the parameter's range and steps as the parameter will hold
// it; without one, the parameter's current value.
juce::ValueTree cleanState (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& apvts);
} // namespace stateguard
