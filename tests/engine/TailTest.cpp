#include "ProcessorFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The settings that make each mode ring longest: full width, the lowest range
// and crossovers.
const NamedSettings modes[] = {
    { "GlobalRotation", { { "mono_compatible", 0.0f }, { "width", 180.0f }, { "range_hi", 20.0f } } },
    { "GlobalInPhase", { { "width", 180.0f } } },
    { "SplitInPhase", { { "split", 1.0f }, { "xover1", 40.0f }, { "s1_width", 180.0f }, { "s2_width", 180.0f } } },
    { "SplitWithRotation",
      { { "split", 1.0f }, { "xover1", 40.0f }, { "s1_mono", 0.0f }, { "s2_mono", 0.0f }, { "s1_width", 180.0f }, { "s2_width", 180.0f } } },
    { "SplitMixed", { { "split", 1.0f }, { "xover1", 40.0f }, { "s1_mono", 0.0f }, { "s1_width", 180.0f }, { "s2_width", 180.0f } } },
};

struct TailCase
{
    const NamedSettings* mode;
    bool linearPhase;
    double rate;
};

std::vector<TailCase> tailCases()
{
    std::vector<TailCase> cases;
    for (const auto& mode : modes)
        for (const bool linearPhase : { false, true })
            for (const double rate : { ZelTovinAudioProcessor::lowestSampleRate, 1234.5678, 48000.0, 192000.0 })
                cases.push_back ({ &mode, linearPhase, rate });
    return cases;
}

class ReportedTail : public testing::TestWithParam<TailCase>
{
};
} // namespace

// Hosts that stop processing a silent track keep going for the reported tail:
// after a second of full-scale noise, nothing above -100 dBFS comes out past it.
TEST_P (ReportedTail, CoversTheDecayAfterFullScaleNoise)
{
    constexpr int blockSize = 512;
    constexpr float threshold = 1e-5f; // -100 dBFS
    const auto& c = GetParam();

    ZelTovinAudioProcessor p;
    p.setNonRealtime (true); // the linear path's filters are there from the start
    applySettings (p, c.mode->values);
    setParam (p, "linear_phase", c.linearPhase ? 1.0f : 0.0f);
    setParam (p, "linear_quality", 1.0f);
    p.prepareToPlay (c.rate, blockSize);

    const double tail = p.getTailLengthSeconds();
    const auto noiseEnd = (juce::int64) std::ceil (c.rate);
    const auto tailEnd = noiseEnd + (juce::int64) std::ceil (tail * c.rate);
    // Watched past the tail for the latency and two seconds more, so that a
    // tail shorter than the latency is seen.
    const auto total = tailEnd + p.getLatencySamples() + (juce::int64) std::ceil (2.0 * c.rate);

    juce::Random random (3);
    juce::AudioBuffer<float> block (2, blockSize);
    float peakAfterTail = 0.0f;
    juce::int64 loudestAt = 0;
    for (juce::int64 pos = 0; pos < total; pos += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Mono noise: correlated input, which the engine widens most.
            const float v = pos + i < noiseEnd ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        processOnce (p, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (pos + i >= tailEnd && std::abs (block.getSample (ch, i)) > peakAfterTail)
                {
                    peakAfterTail = std::abs (block.getSample (ch, i));
                    loudestAt = pos + i;
                }
    }

    EXPECT_LT (peakAfterTail, threshold) << "reported tail " << tail << " s; "
                                         << juce::Decibels::gainToDecibels (peakAfterTail) << " dBFS at "
                                         << (double) (loudestAt - noiseEnd) / c.rate << " s after the noise";
}

INSTANTIATE_TEST_SUITE_P (Processor, ReportedTail, testing::ValuesIn (tailCases()),
                          [] (const testing::TestParamInfo<TailCase>& testCase)
                          {
                              const auto& c = testCase.param;
                              return std::string (c.mode->name) + (c.linearPhase ? "_Linear_" : "_Recursive_")
                                     + std::to_string ((int) c.rate);
                          });

TEST (ReportedTail, GrowsByTheLatencyWhenLinearPhaseIsOn)
{
    ZelTovinAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    const double recursiveTail = p.getTailLengthSeconds();

    setParam (p, "linear_quality", 1.0f);
    setParam (p, "linear_phase", 1.0f);
    p.prepareToPlay (48000.0, 512);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), recursiveTail + p.getLatencySamples() / 48000.0);
}
