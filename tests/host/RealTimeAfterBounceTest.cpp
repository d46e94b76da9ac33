#include "SharedPlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using tovin::test::apply;
using tovin::test::latencyTimeoutMs;
using tovin::test::loadTovin;
using tovin::test::SharedPlugin;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// A switch that changes the linear path's filters: set to its other value
// for the bounce and back afterwards.
struct SwitchCase
{
    const char* name;
    std::vector<std::string> settings; // from the defaults, before playing
    std::string duringTheBounce, after;
};

const SwitchCase switchCases[] = {
    { "Split", {}, "Split=On", "Split=Off" },
    { "CrossoverOn", { "Split=On", "Crossover 2 on=Off" }, "Crossover 2 on=On", "Crossover 2 on=Off" },
    { "SectionInPhase", { "Split=On", "Crossover 2 on=On" }, "Section 2 in phase=Off", "Section 2 in phase=On" },
};

void PrintTo (const SwitchCase& c, std::ostream* out) { *out << c.name; }
std::string caseName (const testing::TestParamInfo<SwitchCase>& info) { return info.param.name; }

// The shared instance plays the case: real time, a bounce, real time again.
// A second instance gets the same parameters at the same blocks and stays in
// real time throughout.
class HostRealTimeAfterBounce : public SharedPlugin, public testing::WithParamInterface<SwitchCase>
{
protected:
    static void SetUpTestSuite()
    {
        SharedPlugin::SetUpTestSuite();
        stayed = loadTovin (stayedLoadError);
    }
    static void TearDownTestSuite()
    {
        stayed.reset();
        SharedPlugin::TearDownTestSuite();
    }

    void SetUp() override
    {
        SharedPlugin::SetUp();
        ASSERT_NE (stayed, nullptr) << stayedLoadError;
        ASSERT_TRUE (stayed->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        for (auto* p : { plugin.get(), stayed.get() })
        {
            p->resetParameters();
            apply (*p, { "Linear phase=On", "Width=150" });
            apply (*p, GetParam().settings);
            p->prepare (rate, blockSize);
            ASSERT_EQ (p->settle (latencyTimeoutMs), 1151);
        }
    }

    // One block of the looped test signal through both instances; the
    // largest difference between their outputs.
    float playBlock()
    {
        float largest = 0.0f;
        juce::AudioBuffer<float> outputs[2];
        int index = 0;
        for (auto* p : { plugin.get(), stayed.get() })
        {
            auto& out = outputs[index++];
            p->stream (
                blockSize, false,
                [&] (juce::AudioBuffer<float>& block, juce::int64) {
                    for (int ch = 0; ch < 2; ++ch)
                        block.copyFrom (ch, 0, input, ch, position, blockSize);
                },
                [&] (const juce::AudioBuffer<float>& block, juce::int64) { out.makeCopyOf (block); });
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largest = std::max (largest, std::abs (outputs[0].getSample (ch, i) - outputs[1].getSample (ch, i)));
        position = (position + blockSize) % (input.getNumSamples() - blockSize);
        return largest;
    }

    void playSeconds (double seconds)
    {
        for (int b = 0; b < (int) (seconds * rate / blockSize); ++b)
            playBlock();
    }

    // Real time, a block a millisecond, while the workers design: true once
    // the two instances have played the same for a second. The largest
    // difference of the last block played goes to lastDifference.
    bool playUntilBothAgree (float& lastDifference)
    {
        constexpr int agreeingBlocksWanted = (int) (rate / blockSize);
        int agreeing = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (agreeing < agreeingBlocksWanted && std::chrono::steady_clock::now() < deadline)
        {
            lastDifference = playBlock();
            agreeing = lastDifference <= 1.0e-6f ? agreeing + 1 : 0;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return agreeing == agreeingBlocksWanted;
    }

    static inline std::unique_ptr<host::PluginHost> stayed;
    static inline juce::String stayedLoadError;
    const juce::AudioBuffer<float> input = host::makeTestSignal (rate, 4.0);
    int position = 0;
};
} // namespace

// After a bounce that changed the layout, real time plays the layout the
// controls set again: once both instances' designs for it have arrived, the
// bounced instance plays what the one that stayed in real time plays.
TEST_P (HostRealTimeAfterBounce, PlaysAsAnInstanceThatStayedInRealTime)
{
    const auto& c = GetParam();
    float difference = 0.0f;
    ASSERT_TRUE (playUntilBothAgree (difference)) << "before the bounce, the last block differed by " << difference;

    apply (*plugin, { c.duringTheBounce });
    apply (*stayed, { c.duringTheBounce });
    plugin->plugin().setNonRealtime (true);
    playSeconds (1.0);

    plugin->plugin().setNonRealtime (false);
    apply (*plugin, { c.after });
    apply (*stayed, { c.after });
    EXPECT_TRUE (playUntilBothAgree (difference)) << "after the bounce, the last block differed by " << difference;
}

INSTANTIATE_TEST_SUITE_P (Vst3, HostRealTimeAfterBounce, testing::ValuesIn (switchCases), caseName);
