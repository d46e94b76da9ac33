#include "engine/Parameters.h"

#include <cmath>

namespace params
{
juce::String xoverId (int n) { return "xover" + juce::String (n); }
juce::String xoverOnId (int n) { return xoverId (n) + "_on"; }
juce::String sectionOnId (int n) { return "s" + juce::String (n) + "_on"; }
juce::String sectionWidthId (int n) { return "s" + juce::String (n) + "_width"; }
juce::String sectionMonoId (int n) { return "s" + juce::String (n) + "_mono"; }

float logRangeFrom0to1 (float start, float end, float normalised)
{
    return (float) (start * std::pow ((double) end / start, (double) normalised));
}

float logRangeTo0to1 (float start, float end, float value)
{
    return std::log (value / start) / std::log (end / start);
}

float logRangeSnap (float start, float end, float value)
{
    if (value < start)
        return start;
    if (! (value <= end)) // NaN too
        return end;

    // A value reaches the parameter as a normalised float, whose rounding
    // moves it by up to about 3e-7 of itself (10000 Hz comes back as
    // 9999.99). Within a millionth of a whole hertz it is that hertz, so that
    // typed round values are stored and read back as typed.
    const float whole = std::round (value);
    return std::abs (value - whole) <= value * 1.0e-6f ? whole : value;
}

juce::NormalisableRange<float> logFrequencyRange (float start, float end)
{
    return { start, end, logRangeFrom0to1, logRangeTo0to1, logRangeSnap };
}

juce::String degreesToText (float value, int)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return juce::String (static_cast<int> (std::nearbyint (value))) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String decibelsToText (float value, int)
{
    return (value > 0.05f ? "+" : "") + juce::String (value, 1) + " dB";
}

juce::String frequencyToText (float value, int)
{
    if (value >= 10000.0f)
        return juce::String (value / 1000.0f) + " kHz";
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 1) + " kHz";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

namespace
{
float readLeadingNumber (const juce::String& text, const char* allowed)
{
    return text.retainCharacters (allowed).replaceCharacter (',', '.').getFloatValue();
}
} // namespace

float textToNumber (const juce::String& text)
{
    return readLeadingNumber (text, "0123456789.,-");
}

float textToFrequency (const juce::String& text)
{
    const float value = readLeadingNumber (text, "0123456789.,");
    return text.containsChar ('k') ? value * 1000.0f : value;
}

juce::AudioParameterFloatAttributes degreesAttributes()
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction (degreesToText).withValueFromStringFunction (textToNumber);
}

juce::AudioParameterFloatAttributes frequencyAttributes()
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction (frequencyToText).withValueFromStringFunction (textToFrequency);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    const auto id = [] (const juce::String& s) { return juce::ParameterID { s, versionHint }; };
    const juce::NormalisableRange<float> degreesRange { 0.0f, 180.0f, 1.0f };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<Float> (id ("width"), "Width", degreesRange, 90.0f, degreesAttributes()),
                std::make_unique<Float> (id ("range_lo"), "Range low", logFrequencyRange (20.0f, 20000.0f), 20.0f, frequencyAttributes()),
                std::make_unique<Float> (id ("range_hi"), "Range high", logFrequencyRange (20.0f, 20000.0f), 20000.0f, frequencyAttributes()),
                std::make_unique<Bool> (id ("mono_compatible"), "In phase", true),
                std::make_unique<Bool> (id ("bypass"), "Bypass", false),
                std::make_unique<Bool> (id ("linear_phase"), "Linear phase", false),
                std::make_unique<juce::AudioParameterChoice> (id ("linear_quality"), "Linear phase quality",
                                                              juce::StringArray { "Low latency", "High" }, 0),
                std::make_unique<Float> (id ("output_gain"), "Output", juce::NormalisableRange<float> { -24.0f, 6.0f, 0.1f }, 0.0f,
                                         juce::AudioParameterFloatAttributes()
                                             .withStringFromValueFunction (decibelsToText)
                                             .withValueFromStringFunction (textToNumber)),
                std::make_unique<Bool> (id ("split"), "Split", false));

    for (int n = 1; n <= numCrossovers; ++n)
        layout.add (std::make_unique<Bool> (id (xoverOnId (n)), "Crossover " + juce::String (n) + " on", n == 1));

    constexpr float crossoverDefaults[numCrossovers] = { 500.0f, 200.0f, 500.0f, 1200.0f, 3000.0f, 6000.0f, 12000.0f };
    for (int n = 1; n <= numCrossovers; ++n)
        layout.add (std::make_unique<Float> (id (xoverId (n)), "Crossover " + juce::String (n), logFrequencyRange (40.0f, 16000.0f),
                                             crossoverDefaults[n - 1], frequencyAttributes()));

    for (int n = 1; n <= numSections; ++n)
    {
        const juce::String name = "Section " + juce::String (n);
        layout.add (std::make_unique<Bool> (id (sectionOnId (n)), name + " on", true),
                    std::make_unique<Float> (id (sectionWidthId (n)), name + " width", degreesRange, 90.0f, degreesAttributes()),
                    std::make_unique<Bool> (id (sectionMonoId (n)), name + " in phase", true));
    }

    return layout;
}
} // namespace params
