// Input that a host or a user's file should never give, and what the
// processor makes of it: always finite output, never a crash.
#include "LinearPhaseFixture.h"

#include <cmath>
#include <limits>

namespace
{
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Noise scaled to peaks at the float maximum, left and right independent.
juce::AudioBuffer<float> hugeNoise (int samples, juce::int64 seed)
{
    auto buffer = noiseBuffer (2, samples, seed);
    buffer.applyGain (2.0f);
    buffer.applyGain (std::numeric_limits<float>::max());
    return buffer;
}

} // namespace

TEST (Processor, SamplesNearTheFloatMaximumGiveFiniteOutput)
{
    const struct
    {
        const char* name;
        const char* id;
        float value;
    } settings[] = {
        { "widest", "width", 180.0f },
        { "loudest", "output_gain", 6.0f },
        { "bypassed and loudest", "bypass", 1.0f },
        { "split", "split", 1.0f },
    };

    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.name);
        ZelTovinAudioProcessor p;
        setParam (p, "width", 180.0f);
        setParam (p, "mono_compatible", 0.0f);
        setParam (p, "output_gain", 6.0f);
        setParam (p, s.id, s.value);
        p.prepareToPlay (48000.0, 512);

        for (int block = 0; block < 40; ++block)
        {
            auto buffer = hugeNoise (512, block + 1);
            processOnce (p, buffer);
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        }
    }
}

TEST (Processor, SamplesNearTheFloatMaximumGiveFiniteOutputOnTheLinearPath)
{
    ZelTovinAudioProcessor p;
    setParam (p, "width", 180.0f);
    setParam (p, "mono_compatible", 0.0f);
    setParam (p, "output_gain", 6.0f);
    setParam (p, "linear_phase", 1.0f);
    p.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (settleLinearPhase (p));

    for (int block = 0; block < 40; ++block)
    {
        auto buffer = hugeNoise (512, block + 1);
        processOnce (p, buffer);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }
}
