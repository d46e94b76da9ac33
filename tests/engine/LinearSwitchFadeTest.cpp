#include "LinearPhaseFixture.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int switchBlock = 40;
constexpr int numBlocks = 160;

struct FadeCase
{
    const char* name;
    int quality;
    bool offline;
};

const FadeCase fadeCases[] = {
    { "LowLatencyOffline", 0, true },
    { "HighOffline", 1, true },
    { "LowLatencyRealtime", 0, false },
    { "HighRealtime", 1, false },
};

std::string fadeName (const testing::TestParamInfo<FadeCase>& info) { return info.param.name; }
void PrintTo (const FadeCase& c, std::ostream* out) { *out << c.name; }

// The largest |x[i + 1] - 2 x[i] + x[i - 1]| over both channels from first
// to last: a click stands out of a steady tone's curvature.
float largestSecondDifference (const juce::AudioBuffer<float>& audio, int first, int last)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = audio.getReadPointer (ch);
        for (int i = std::max (1, first); i < std::min (last, audio.getNumSamples() - 1); ++i)
            largest = std::max (largest, std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]));
    }
    return largest;
}

class LinearSwitchFade : public testing::TestWithParam<FadeCase>
{
};
} // namespace

// "Linear phase" switched on while a tone plays: the recursive path fades
// out, and the linear path, whose delayed signal starts with the tone cut in
// at the switch, fades in from zero gain at that first delayed sample. No
// sample of either fade bends the tone more than three times its steady curvature.
TEST_P (LinearSwitchFade, SwitchingOnWhileATonePlaysMakesNoClick)
{
    // Where the cut falls in the tone's cycle depends on the timing of the
    // switch: a few tones put it at different phases.
    for (const double frequency : { 500.0, 530.0, 560.0, 590.0 })
    {
        SCOPED_TRACE (testing::Message() << frequency << " Hz");
        const auto& c = GetParam();
        ZelTovinAudioProcessor p;
        p.setNonRealtime (c.offline);
        applySettings (p, { { "width", 120.0f }, { "mono_compatible", 0.0f }, { "linear_quality", (float) c.quality } });
        p.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> audio (2, numBlocks * blockSize);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto tone = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * frequency * i / rate));
            audio.setSample (0, i, tone);
            audio.setSample (1, i, tone);
        }

        juce::MidiBuffer midi;
        for (int block = 0; block < numBlocks; ++block)
        {
            if (block == switchBlock)
                setParam (p, "linear_phase", 1.0f);
            float* channels[] = { audio.getWritePointer (0, block * blockSize), audio.getWritePointer (1, block * blockSize) };
            juce::AudioBuffer<float> view (channels, 2, blockSize);
            p.processBlock (view, midi);
            // In real time the message thread prepares the path the block asked
            // for, and the worker designs while the blocks come at their pace.
            p.handleUpdateNowIfNeeded();
            if (! c.offline)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        ASSERT_TRUE (p.engine.linearActive);
        ASSERT_GE (p.engine.pathGain, 1.0f) << "the linear path plays by the end";

        const float steady = largestSecondDifference (audio, blockSize * switchBlock / 2, blockSize * switchBlock);
        ASSERT_GT (steady, 0.0f);
        const float afterSwitch = largestSecondDifference (audio, blockSize * switchBlock, audio.getNumSamples());
        EXPECT_LE (afterSwitch, 3.0f * steady) << "steady " << steady;
    }
}

INSTANTIATE_TEST_SUITE_P (Processor, LinearSwitchFade, testing::ValuesIn (fadeCases), fadeName);
