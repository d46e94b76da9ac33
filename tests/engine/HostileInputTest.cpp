// Input that a host or a user's file should never give, and what the
// processor makes of it: always finite output, never a crash.
#include "LinearPhaseFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Stops at the first sample that is NaN or infinite.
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
    // Two gains instead of one: 2 × the float maximum as a single factor would overflow to
    // infinity, so it is applied in steps that are each finite.
    buffer.applyGain (2.0f);
    buffer.applyGain (std::numeric_limits<float>::max());
    return buffer;
}

struct RateCase
{
    const char* name;
    double rate;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnusableRate : public testing::TestWithParam<RateCase>
{
};
} // namespace

TEST_P (UnusableRate, LeavesTheProcessorSilentUntilAUsableRateComes)
{
    ZelTovinAudioProcessor p;
    // Each rate in the cases is zero, negative, NaN or negative infinity, so none is usable.
    p.prepareToPlay (GetParam().rate, 512);

    for (int block = 0; block < 4; ++block)
    {
        auto buffer = noiseBuffer (2, 512, block + 1);
        processOnce (p, buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "block " << block << ", channel " << ch << ", sample " << i;
    }
    EXPECT_EQ (p.currentSampleRate.load(), 48000.0) << "the editor keeps a usable rate";

    // A proper prepareToPlay must fully recover the processor: the output is finite and carries
    // the input again.
    p.prepareToPlay (44100.0, 512);
    auto buffer = noiseBuffer (2, 512);
    processOnce (p, buffer);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.1f) << "plays again once prepared properly";
}

INSTANTIATE_TEST_SUITE_P (Processor, UnusableRate,
                          testing::Values (RateCase { "Zero", 0.0 }, RateCase { "Negative", -48000.0 },
                                           RateCase { "NaN", std::numeric_limits<double>::quiet_NaN() },
                                           RateCase { "MinusInfinity", -std::numeric_limits<double>::infinity() }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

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

    // Each case adds one setting on top of the widest, loudest base. "widest" and "loudest" repeat
    // base values, so those two test the base alone.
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
            // A different seed per block keeps the input changing from block to block.
            auto buffer = hugeNoise (512, block + 1);
            processOnce (p, buffer);
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        }

        // The editor's spectrum reads the mid ring: it stays finite too.
        std::vector<float> scope (ZelTovinAudioProcessor::scopeSize);
        // The scope copy is read after 40 blocks of extreme input, so any overflow in the ring
        // would show.
        p.copyScopeSamples (scope.data(), static_cast<int> (scope.size()));
        EXPECT_TRUE (std::all_of (scope.begin(), scope.end(), [] (float x) { return std::isfinite (x); }));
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
    // The test stops here if the linear-phase path never becomes ready, since blocks fed before
    // then would not exercise it.
    ASSERT_TRUE (settleLinearPhase (p));

    for (int block = 0; block < 40; ++block)
    {
        auto buffer = hugeNoise (512, block + 1);
        processOnce (p, buffer);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
    }
}
