#pragma once

#include "engine/Processor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Sets a parameter to a plain value (its own units) as a host would.
inline void setParam (ZelTovinAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.apvts.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// Parameter values (plain, in their own units) by identifier.
using ParameterValues = std::vector<std::pair<juce::String, float>>;

// A named set of parameter values, e.g. one that puts the engine in a mode.
struct NamedSettings
{
    const char* name;
    ParameterValues values;
};

inline void applySettings (ZelTovinAudioProcessor& p, const ParameterValues& values)
{
    for (const auto& [id, value] : values)
        setParam (p, id, value);
}

// Width 0 with "In phase" on: the engine passes audio through bit-exact, so
// that what the processor itself does around it can be seen on its own.
inline void makeEngineTransparent (ZelTovinAudioProcessor& p)
{
    setParam (p, "width", 0.0f);
    setParam (p, "mono_compatible", 1.0f);
}

inline float rawParam (const ZelTovinAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// A stereo buffer of deterministic noise in -0.5..0.5.
inline juce::AudioBuffer<float> noiseBuffer (int channels, int samples, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

inline void processOnce (ZelTovinAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
