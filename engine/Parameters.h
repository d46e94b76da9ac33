#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 47 host parameters: identifiers, layout, text conversions and the
// logarithmic frequency mapping.
namespace params
{
constexpr int numCrossovers = 7;
constexpr int numSections = 8;
constexpr int numParameters = 47;
constexpr int versionHint = 1;

// Identifiers of the numbered families, N counted from 1.
juce::String xoverId (int n);        // "xover" + N
juce::String xoverOnId (int n);      // "xover" + N + "_on"
juce::String sectionOnId (int n);    // "s" + N + "_on"
juce::String sectionWidthId (int n); // "s" + N + "_width"
juce::String sectionMonoId (int n);  // "s" + N + "_mono"

// Switches and the choice take typed text that names one of their values
// (its text or index, any case; a switch also on/off, yes/no, true/false)
// and keep their value for any other text.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::AudioParameterFloatAttributes degreesAttributes();
juce::AudioParameterFloatAttributes frequencyAttributes();
juce::NormalisableRange<float> logFrequencyRange (float start, float end);

juce::String degreesToText (float value, int maximumLength);
juce::String decibelsToText (float value, int maximumLength);
juce::String frequencyToText (float value, int maximumLength);
// Typed text to a value. The text must be one number, with white space
// around it and the parameter's unit after it allowed ("45\xc2\xb0", "-3,5 dB",
// "500 Hz", "1.2 kHz"; a frequency also takes "k": "2.5k"). Any other text,
// or a number a float cannot hold, gives NaN: the parameter then keeps its value.
float textToDegrees (const juce::String& text);
float textToDecibels (const juce::String& text);
float textToFrequency (const juce::String& text);

float logRangeFrom0to1 (float start, float end, float normalised);
float logRangeTo0to1 (float start, float end, float value);
float logRangeSnap (float start, float end, float value);
} // namespace params
