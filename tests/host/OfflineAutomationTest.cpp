#include "FirstDifference.h"
#include "SharedPlugin.h"

#include <cmath>
#include <ostream>
#include <string>

using tovin::test::apply;
using tovin::test::firstDifference;
using tovin::test::latencyTimeoutMs;
using tovin::test::OfflineRendering;
using tovin::test::SharedPlugin;

namespace
{
// Split in three sections around crossover 2, the middle one turned by
// phase rotation, linear phase "High"; crossover 2 is automated. With a
// glide, it moves with a new value every block from 0.25 s to 1.76 s, and
// steps blocksAfterGlide blocks after the glide's last value; without one it
// steps alone, at the first block after 1 s.
struct StepCase
{
    const char* name;
    double rate;
    std::string crossovers[3];
    std::string stepTo; // crossover 2's new value
    double glideTo = 0.0;
    int blocksAfterGlide = 0;
};

const StepCase stepCases[] = {
    { "At8kHz", 8000.0, { "200", "800", "2000" }, "1500" },
    { "At48kHz", 48000.0, { "200", "1000", "5000" }, "2000" },
    { "TwoBlocksAfterAGlide", 48000.0, { "200", "1000", "5000" }, "3500", 2000.0, 2 },
    { "ThreeBlocksAfterAGlide", 48000.0, { "200", "1000", "5000" }, "3500", 2000.0, 3 },
};

std::string stepName (const testing::TestParamInfo<StepCase>& info) { return info.param.name; }
void PrintTo (const StepCase& c, std::ostream* out) { *out << c.name; }

constexpr int blockSize = 512;

class HostOfflineAutomation : public SharedPlugin, public testing::WithParamInterface<StepCase>
{
protected:
    // Two seconds of the test signal bounced offline in 512-sample blocks,
    // with the glide if the case has one; with step, crossover 2 takes its
    // new value with the parameter changes of block stepBlock().
    juce::AudioBuffer<float> bounce (bool step)
    {
        const auto& c = GetParam();
        const OfflineRendering offline (plugin->plugin());
        plugin->resetParameters();
        apply (*plugin, { "Split=On", "Crossover 2 on=On", "Crossover 3 on=On", "Crossover 1=" + c.crossovers[0],
                          "Crossover 2=" + c.crossovers[1], "Crossover 3=" + c.crossovers[2], "Width=150",
                          "Section 2 width=170", "Section 2 in phase=Off", "Linear phase=On",
                          "Linear phase quality=High" });
        plugin->prepare (c.rate, blockSize);
        EXPECT_EQ (plugin->settle (latencyTimeoutMs), 4223);

        const auto input = host::makeTestSignal (c.rate, 2.0);
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        plugin->stream (
            input.getNumSamples(), false,
            [&] (juce::AudioBuffer<float>& block, juce::int64 pos) {
                const int b = (int) (pos / blockSize);
                if (c.glideTo > 0.0 && b >= glideStart() && b <= glideEnd())
                {
                    const double from = std::stod (c.crossovers[1]);
                    const double done = (double) (b - glideStart()) / (double) (glideEnd() - glideStart());
                    apply (*plugin, { "Crossover 2=" + std::to_string (from + done * (c.glideTo - from)) });
                }
                if (step && b == stepBlock())
                    apply (*plugin, { "Crossover 2=" + c.stepTo });
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input, ch, (int) pos, block.getNumSamples());
            },
            [&] (const juce::AudioBuffer<float>& block, juce::int64 pos) {
                for (int ch = 0; ch < 2; ++ch)
                    output.copyFrom (ch, (int) pos, block, ch, 0, block.getNumSamples());
            });
        return output;
    }

    int blockAt (double seconds) const { return (int) std::ceil (seconds * GetParam().rate / blockSize); }
    int glideStart() const { return blockAt (0.25); }
    int glideEnd() const { return blockAt (1.76); }
    int stepBlock() const
    {
        const auto& c = GetParam();
        return c.glideTo > 0.0 ? glideEnd() + c.blocksAfterGlide : blockAt (1.0);
    }
    int stepSample() const { return stepBlock() * blockSize; }
};
} // namespace

// Bounced offline, a crossover step automated at one block is heard within
// 50 ms of that block, as in real time, also right after a glide that moved
// it block after block; and two bounces are the same.
TEST_P (HostOfflineAutomation, CrossoverStepLandsWithin50ms)
{
    const auto still = bounce (false);
    const auto stepped = bounce (true);
    const int departure = firstDifference (still, stepped);
    EXPECT_GE (departure, stepSample());
    EXPECT_LE (departure - stepSample(), (int) (0.05 * GetParam().rate)) << "samples after the step";

    const auto again = bounce (true);
    EXPECT_EQ (firstDifference (stepped, again), stepped.getNumSamples()) << "two bounces differ";
}

INSTANTIATE_TEST_SUITE_P (Vst3, HostOfflineAutomation, testing::ValuesIn (stepCases), stepName);
