#include "ProcessorFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

const NamedSettings modes[] = {
    { "GlobalRotation", { { "mono_compatible", 0.0f }, { "width", 150.0f } } },
    { "GlobalInPhase", { { "width", 168.0f } } },
    { "SplitInPhase", { { "split", 1.0f }, { "xover2_on", 1.0f }, { "xover5_on", 1.0f }, { "s2_width", 140.0f } } },
    { "SplitWithRotation", { { "split", 1.0f }, { "xover2_on", 1.0f }, { "xover4_on", 1.0f }, { "s2_mono", 0.0f }, { "s3_width", 170.0f } } },
};

struct Impulse
{
    const char* name;
    float left, right;
};

// Whether a filter keeps a tiny oscillation alive depends on how its phase
// meets the ends of the chunks, where states are flushed: one impulse at one
// rate may happen to decay. Several shapes and rates show it.
const Impulse impulses[] = { { "Full", 1.0f, 1.0f }, { "Quiet", 0.17f, 0.17f }, { "Unbalanced", 0.43f, 0.49f } };
const double rates[] = { 48000.0, 192000.0 };

struct SilenceCase
{
    const NamedSettings* mode;
    bool linearPhase;
    const Impulse* impulse;
    double rate;
};

std::vector<SilenceCase> silenceCases()
{
    std::vector<SilenceCase> cases;
    for (const auto& mode : modes)
        for (const auto& impulse : impulses)
        {
            for (const double rate : rates)
                cases.push_back ({ &mode, false, &impulse, rate });
            cases.push_back ({ &mode, true, &impulse, 48000.0 });
        }
    return cases;
}

class ImpulseEndsInDigitalSilence : public testing::TestWithParam<SilenceCase>
{
};
} // namespace

// Hosts detect silence and put plug-ins to sleep only on exact zeros: after
// an impulse, every mode must fall silent within a few seconds.
TEST_P (ImpulseEndsInDigitalSilence, WithinSixSeconds)
{
    constexpr double silentAfter = 6.0, seconds = 12.0;
    constexpr int blockSize = 512;
    const auto& c = GetParam();

    ZelTovinAudioProcessor p;
    p.setNonRealtime (true); // the linear path's filters are there from the start
    applySettings (p, c.mode->values);
    setParam (p, "linear_phase", c.linearPhase ? 1.0f : 0.0f);
    p.prepareToPlay (c.rate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    const auto total = (juce::int64) (seconds * c.rate);
    const auto silentFrom = (juce::int64) (silentAfter * c.rate);
    juce::int64 lastSound = -1;
    for (juce::int64 pos = 0; pos < total; pos += blockSize)
    {
        block.clear();
        if (pos == 0)
        {
            block.setSample (0, 0, c.impulse->left);
            block.setSample (1, 0, c.impulse->right);
        }
        processOnce (p, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (std::abs (block.getSample (ch, i)) > 0.0f)
                    lastSound = pos + i;
    }

    EXPECT_GT (lastSound, 0) << "the impulse was heard";
    EXPECT_LT (lastSound, silentFrom) << "still sounding " << (double) lastSound / c.rate << " s after the impulse";
}

INSTANTIATE_TEST_SUITE_P (Processor, ImpulseEndsInDigitalSilence, testing::ValuesIn (silenceCases()),
                          [] (const testing::TestParamInfo<SilenceCase>& testCase)
                          {
                              const auto& c = testCase.param;
                              return std::string (c.mode->name) + (c.linearPhase ? "Linear" : "") + "_" + c.impulse->name + "_"
                                     + std::to_string ((int) c.rate);
                          });
