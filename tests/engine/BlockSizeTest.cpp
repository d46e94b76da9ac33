#include "ProcessorFixture.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;


// One setting per processing mode of the recursive path.
const NamedSettings modeSettings[] = {
    { "GlobalRotation", { { "mono_compatible", 0.0f }, { "width", 150.0f } } },
    { "GlobalInPhase", { { "width", 150.0f }, { "range_lo", 200.0f } } },
    { "SplitInPhase", { { "split", 1.0f }, { "xover4_on", 1.0f }, { "s2_width", 170.0f } } },
    { "SplitWithRotation", { { "split", 1.0f }, { "xover4_on", 1.0f }, { "s2_mono", 0.0f }, { "s2_width", 170.0f } } },
};

struct BlockPlan
{
    const char* name;
    std::vector<int> sizes; // used in turn
};

const BlockPlan blockPlans[] = {
    { "Blocks1", { 1 } },
    { "Blocks7", { 7 } },
    { "Blocks33", { 33 } },
    { "BlocksVarying", { 1, 100, 31, 512, 2, 64, 333, 17, 1000 } },
};

// Noise shared by both channels with a little of each channel's own: a
// correlation that moves, so the angles move from chunk to chunk.
juce::AudioBuffer<float> correlatedNoise (int samples)
{
    auto buffer = noiseBuffer (2, samples, 3);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (1, i, 0.8f * buffer.getSample (0, i) + 0.2f * buffer.getSample (1, i));
    return buffer;
}

// Feeds a prepared processor the next samples of input, from position start,
// in blocks of the plan's sizes; afterBlock (end position) runs after each.
template <typename AfterBlock>
void renderInBlocks (ZelTovinAudioProcessor& p, juce::AudioBuffer<float>& audio, int start, int end,
                     const std::vector<int>& sizes, AfterBlock&& afterBlock)
{
    juce::MidiBuffer midi;
    for (int pos = start, b = 0; pos < end; ++b)
    {
        const int n = juce::jmin (sizes[(size_t) b % sizes.size()], end - pos);
        float* channels[] = { audio.getWritePointer (0, pos), audio.getWritePointer (1, pos) };
        juce::AudioBuffer<float> view (channels, 2, n);
        p.processBlock (view, midi);
        pos += n;
        afterBlock (pos);
    }
}

juce::AudioBuffer<float> render (const NamedSettings& settings, const std::vector<int>& sizes)
{
    ZelTovinAudioProcessor p;
    applySettings (p, settings.values);
    p.prepareToPlay (rate, 512);

    auto audio = correlatedNoise ((int) rate / 2);
    renderInBlocks (p, audio, 0, audio.getNumSamples(), sizes, [] (int) {});
    return audio;
}

struct BlockCase
{
    const NamedSettings* settings;
    const BlockPlan* plan;
};

std::vector<BlockCase> blockCases()
{
    std::vector<BlockCase> cases;
    for (const auto& settings : modeSettings)
        for (const auto& plan : blockPlans)
            cases.push_back ({ &settings, &plan });
    return cases;
}

class OutputIsTheSameForEveryBlockSize : public testing::TestWithParam<BlockCase>
{
};
} // namespace

// Hosts cut the audio into blocks as they like (and split them at automation
// points): the sound must not depend on it.
TEST_P (OutputIsTheSameForEveryBlockSize, AsInBlocksOf512)
{
    const auto& c = GetParam();
    const auto reference = render (*c.settings, { 512 });
    const auto output = render (*c.settings, c.plan->sizes);

    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (output.getSample (ch, i) - reference.getSample (ch, i)));
    EXPECT_LE (largest, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Processor, OutputIsTheSameForEveryBlockSize, testing::ValuesIn (blockCases()),
                          [] (const testing::TestParamInfo<BlockCase>& testCase)
                          { return std::string (testCase.param.settings->name) + "_" + testCase.param.plan->name; });

namespace
{
// The sample position at the end of the first block after which the angle
// meter shows 63 % of the way from 0 to 120 degrees, counted from the step.
int samplesUntilTheWidthStepIsAt63Percent (const std::vector<int>& sizes)
{
    ZelTovinAudioProcessor p;
    setParam (p, "mono_compatible", 0.0f);
    setParam (p, "width", 0.0f);
    p.prepareToPlay (rate, 512);

    auto audio = noiseBuffer (2, (int) rate);
    audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples()); // mono: the angle follows the width alone
    const int step = 12000;
    renderInBlocks (p, audio, 0, step, { 512 }, [] (int) {});
    EXPECT_EQ (p.engine.currentAngle.load(), 0.0f);

    setParam (p, "width", 120.0f);
    const float target = 0.632f * 120.0f * juce::MathConstants<float>::pi / 180.0f;
    int reached = -1;
    renderInBlocks (p, audio, step, audio.getNumSamples(), sizes,
                    [&] (int end)
                    {
                        if (reached < 0 && p.engine.currentAngle.load() >= target)
                            reached = end - step;
                    });
    return reached;
}
} // namespace

TEST (Processor, WidthStepTakesTheSameTimeForEveryBlockSize)
{
    const int everySample = samplesUntilTheWidthStepIsAt63Percent ({ 1 });
    ASSERT_GT (everySample, 0);
    // Two 40 ms one-poles in a row (width, then angle): more than one time constant.
    EXPECT_GT (everySample, (int) (0.04 * rate));
    EXPECT_LT (everySample, (int) (0.2 * rate));

    for (const auto& plan : blockPlans)
    {
        SCOPED_TRACE (plan.name);
        const int largest = *std::max_element (plan.sizes.begin(), plan.sizes.end());
        const int reached = samplesUntilTheWidthStepIsAt63Percent (plan.sizes);
        // Seen at the end of the block in which it happened.
        EXPECT_GE (reached, everySample);
        EXPECT_LT (reached, everySample + largest);
    }
    const int in512 = samplesUntilTheWidthStepIsAt63Percent ({ 512 });
    EXPECT_GE (in512, everySample);
    EXPECT_LT (in512, everySample + 512);
}
