#include "FirstDifference.h"
#include "SharedPlugin.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using tovin::test::apply;
using tovin::test::firstDifference;
using tovin::test::latencyTimeoutMs;
using tovin::test::OfflineRendering;
using tovin::test::SharedPlugin;

namespace
{
constexpr int blockSize = 512;

// Settings of the split the crossover cases widen: three sections around
// crossover 2, the middle one turned by phase rotation, linear phase "High".
std::vector<std::string> splitSettings (const std::string (&crossovers)[3])
{
    return { "Split=On", "Crossover 2 on=On", "Crossover 3 on=On", "Crossover 1=" + crossovers[0],
             "Crossover 2=" + crossovers[1], "Crossover 3=" + crossovers[2], "Width=150", "Section 2 width=170",
             "Section 2 in phase=Off", "Linear phase=On", "Linear phase quality=High" };
}

// What the host automates at a block: the settings it sends with it.
using Automation = std::function<std::vector<std::string> (int block)>;

// seconds of the test signal bounced offline in 512-sample blocks from
// settings applied before the preparation, with automation.
juce::AudioBuffer<float> bounceOffline (host::PluginHost& plugin, double rate, const std::vector<std::string>& settings,
                                 double seconds, const Automation& automation)
{
    const OfflineRendering offline (plugin.plugin());
    plugin.resetParameters();
    tovin::test::apply (plugin, settings);
    plugin.prepare (rate, blockSize);
    EXPECT_EQ (plugin.settle (latencyTimeoutMs), 4223);

    const auto input = host::makeTestSignal (rate, seconds);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    plugin.stream (
        input.getNumSamples(), false,
        [&] (juce::AudioBuffer<float>& block, juce::int64 pos) {
            tovin::test::apply (plugin, automation ((int) (pos / blockSize)));
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, (int) pos, block.getNumSamples());
        },
        [&] (const juce::AudioBuffer<float>& block, juce::int64 pos) {
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, (int) pos, block, ch, 0, block.getNumSamples());
        });
    return output;
}

int blockAt (double seconds, double rate) { return (int) std::ceil (seconds * rate / blockSize); }

// A glide: a new value every block from 0.25 s to 1.76 s.
struct Glide
{
    double from = 0.0, to = 0.0;

    bool moves() const { return to > 0.0; }
    int start (double rate) const { return blockAt (0.25, rate); }
    int end (double rate) const { return blockAt (1.76, rate); }
    double at (int block, double rate) const
    {
        return from + (to - from) * (double) (block - start (rate)) / (double) (end (rate) - start (rate));
    }
};

// Split in three sections around crossover 2 (as splitSettings), crossover 2
// automated. With a glide, it moves block after block and steps
// blocksAfterGlide blocks after the glide's last value; without one it steps
// alone, at the first block after 1 s.
struct StepCase
{
    const char* name;
    double rate;
    std::string crossovers[3];
    std::string stepTo; // crossover 2's new value
    Glide glide {};
    int blocksAfterGlide = 0;
};

const StepCase stepCases[] = {
    { "At8kHz", 8000.0, { "200", "800", "2000" }, "1500" },
    { "At48kHz", 48000.0, { "200", "1000", "5000" }, "2000" },
    { "TwoBlocksAfterAGlide", 48000.0, { "200", "1000", "5000" }, "3500", { 1000.0, 2000.0 }, 2 },
    { "ThreeBlocksAfterAGlide", 48000.0, { "200", "1000", "5000" }, "3500", { 1000.0, 2000.0 }, 3 },
};

template <typename Case>
std::string caseName (const testing::TestParamInfo<Case>& info) { return info.param.name; }
void PrintTo (const StepCase& c, std::ostream* out) { *out << c.name; }

class HostOfflineAutomation : public SharedPlugin, public testing::WithParamInterface<StepCase>
{
protected:
    // Two seconds bounced with the glide if the case has one; with step,
    // crossover 2 takes its new value with the parameter changes of block stepBlock().
    juce::AudioBuffer<float> bounce (bool step)
    {
        const auto& c = GetParam();
        return bounceOffline (*plugin, c.rate, splitSettings (c.crossovers), 2.0, [&] (int b) {
            std::vector<std::string> sent;
            if (c.glide.moves() && b >= c.glide.start (c.rate) && b <= c.glide.end (c.rate))
                sent.push_back ("Crossover 2=" + std::to_string (c.glide.at (b, c.rate)));
            if (step && b == stepBlock())
                sent.push_back ("Crossover 2=" + c.stepTo);
            return sent;
        });
    }

    int stepBlock() const
    {
        const auto& c = GetParam();
        return c.glide.moves() ? c.glide.end (c.rate) + c.blocksAfterGlide : blockAt (1.0, c.rate);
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

INSTANTIATE_TEST_SUITE_P (Vst3, HostOfflineAutomation, testing::ValuesIn (stepCases), caseName<StepCase>);

namespace
{
// A step of one control, bounced offline at 48 kHz, blocksAfterGlide blocks
// after a glide of it (as Glide) and possibly 213 ms after an earlier step.
// The same step in a fresh bounce starts from the value the control had
// before it, with nothing before.
struct LandingCase
{
    const char* name;
    bool split; // crossover 2 of splitSettings; else "Range low" with rotation at 150 degrees
    Glide glide;
    int blocksAfterGlide;
    double stepTo;
    double earlierStepTo = 0.0; // an earlier step, 213 ms before this one
};

const LandingCase landingCases[] = {
    { "TwoBlocksAfterASweep", true, { 1000.0, 2000.0 }, 2, 3500.0 },
    { "ThreeBlocksAfterASweep", true, { 1000.0, 2000.0 }, 3, 3500.0 },
    { "TenBlocksAfterASweep", true, { 1000.0, 2000.0 }, 10, 3500.0 },
    { "FifteenBlocksAfterASweep", true, { 1000.0, 2000.0 }, 15, 3500.0 },
    { "TwentyBlocksAfterASweep", true, { 1000.0, 2000.0 }, 20, 3500.0 },
    { "ThirtyBlocksAfterASweep", true, { 1000.0, 2000.0 }, 30, 3500.0 },
    // The earlier step two blocks after the glide.
    { "A213msAfterAnotherStep", true, { 1000.0, 2000.0 }, 22, 3500.0, 2600.0 },
    { "RangeLowTwentyBlocksAfterASweep", false, { 100.0, 200.0 }, 20, 800.0 },
};

void PrintTo (const LandingCase& c, std::ostream* out) { *out << c.name; }

constexpr double landingRate = 48000.0;

class HostOfflineLanding : public SharedPlugin, public testing::WithParamInterface<LandingCase>
{
protected:
    int earlierStepBlocks() const { return (int) std::lround (0.213 * landingRate / blockSize); }
    int stepBlock() const { return GetParam().glide.end (landingRate) + GetParam().blocksAfterGlide; }

    // With history, the case's glide and earlier step; without, the control
    // starts where they leave it. With step, the step at stepBlock().
    juce::AudioBuffer<float> bounce (bool history, bool step)
    {
        const auto& c = GetParam();
        const std::string control = c.split ? "Crossover 2=" : "Range low=";
        const double before = c.earlierStepTo > 0.0 ? c.earlierStepTo : c.glide.to;
        auto settings = c.split ? splitSettings ({ "200", "1000", "5000" })
                                : std::vector<std::string> { "Width=150", "In phase=Off", "Linear phase=On",
                                                             "Linear phase quality=High" };
        settings.push_back (control + std::to_string (history ? c.glide.from : before));

        const double seconds = stepBlock() * blockSize / landingRate + 0.45;
        return bounceOffline (*plugin, landingRate, settings, seconds, [&] (int b) {
            std::vector<std::string> sent;
            if (history && b >= c.glide.start (landingRate) && b <= c.glide.end (landingRate))
                sent.push_back (control + std::to_string (c.glide.at (b, landingRate)));
            if (history && c.earlierStepTo > 0.0 && b == stepBlock() - earlierStepBlocks())
                sent.push_back (control + std::to_string (c.earlierStepTo));
            if (step && b == stepBlock())
                sent.push_back (control + std::to_string (c.stepTo));
            return sent;
        });
    }

    // How much of the step's settled effect the bounce holds from..to
    // seconds after the step: the RMS of the bounce with the step minus the
    // one without, over the same from 400 to 425 ms after it. A new filter
    // set filters the whole input history, so the output follows the filters
    // in use at once, latency or not.
    struct Shares
    {
        double early, later; // 25-50 ms, 50-100 ms after the step
    };

    Shares sharesOfTheStep (bool history)
    {
        const auto with = bounce (history, true);
        const auto without = bounce (history, false);
        const int at = stepBlock() * blockSize;
        const auto rms = [&] (double from, double to) {
            double sum = 0.0;
            const int first = at + (int) (from * landingRate), last = at + (int) (to * landingRate);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = first; i < last; ++i)
                {
                    const double d = with.getSample (ch, i) - without.getSample (ch, i);
                    sum += d * d;
                }
            return std::sqrt (sum / (2.0 * (last - first)));
        };
        const double settled = rms (0.4, 0.425);
        EXPECT_GT (settled, 1.0e-4) << "the step is heard";
        return { rms (0.025, 0.05) / settled, rms (0.05, 0.1) / settled };
    }
};
} // namespace

// Bounced offline, a step of a control lands as the same step does in a
// bounce where nothing came before it, whatever automation came first: a
// sweep that has just ended or ended a while ago, or another step.
TEST_P (HostOfflineLanding, AStepLandsAsInAFreshBounce)
{
    const auto fresh = sharesOfTheStep (false);
    const auto afterHistory = sharesOfTheStep (true);
    EXPECT_GT (fresh.early, 0.3) << "a fresh step lands within 50 ms";
    EXPECT_NEAR (afterHistory.early, fresh.early, 0.05) << "25-50 ms after the step";
    EXPECT_NEAR (afterHistory.later, fresh.later, 0.05) << "50-100 ms after the step";
}

INSTANTIATE_TEST_SUITE_P (Vst3, HostOfflineLanding, testing::ValuesIn (landingCases), caseName<LandingCase>);
