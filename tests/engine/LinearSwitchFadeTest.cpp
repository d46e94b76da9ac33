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

// The largest |x[i + 1] - 2 x[i] + x[i - 1]| over both channels of a signal
// taken block by block: a click stands out of a steady tone's curvature.
class Curvature
{
public:
    void add (const juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float x = block.getSample (ch, i);
                if (seen[ch] >= 2)
                    largest = std::max (largest, std::abs (x - 2.0f * last[ch][1] + last[ch][0]));
                last[ch][0] = last[ch][1];
                last[ch][1] = x;
                ++seen[ch];
            }
    }

    float largest = 0.0f;

private:
    float last[2][2] {};
    int seen[2] {};
};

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

        // Blocks of the tone until the linear path plays at full gain, at
        // least numBlocks of them: in real time the filters arrive when the
        // machine has designed them.
        Curvature steady, afterSwitch;
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        for (int block = 0; block < numBlocks || ! (p.engine.linearActive && p.engine.pathGain >= 1.0f); ++block)
        {
            ASSERT_LT (std::chrono::steady_clock::now(), deadline) << "the linear path never played";
            for (int i = 0; i < blockSize; ++i)
            {
                const auto n = (double) (block * blockSize + i);
                const auto tone = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * frequency * n / rate));
                audio.setSample (0, i, tone);
                audio.setSample (1, i, tone);
            }
            if (block == switchBlock)
                setParam (p, "linear_phase", 1.0f);
            p.processBlock (audio, midi);
            // In real time the message thread prepares the path the block asked
            // for, and the worker designs while the blocks come at their pace.
            p.handleUpdateNowIfNeeded();
            if (! c.offline)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));

            if (block >= switchBlock / 2)
                (block < switchBlock ? steady : afterSwitch).add (audio);
        }

        ASSERT_GT (steady.largest, 0.0f);
        EXPECT_LE (afterSwitch.largest, 3.0f * steady.largest) << "steady " << steady.largest;
    }
}

INSTANTIATE_TEST_SUITE_P (Processor, LinearSwitchFade, testing::ValuesIn (fadeCases), fadeName);
