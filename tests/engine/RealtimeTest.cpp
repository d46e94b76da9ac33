/*
 * Checks that the processor's block processing never allocates memory. ScopedAllocationGuard
 * counts allocations made on the thread that built it, for as long as it is in scope, and the
 * first two tests check that counting. expectNoAllocation then prepares a processor in one mode,
 * and settles the linear path where it is active. It runs 24 blocks of a size plan, changing
 * parameters between blocks as a host would. The guard wraps only the processBlock call, so
 * preparation, settling and buffer views are never counted.
 */
#include "AllocationGuard.h"
#include "LinearPhaseFixture.h"

#include <memory>

namespace
{
// Where the test's allocation escapes to: an unused new/delete pair may be
// left out by the optimiser.
int* volatile escapedAllocation = nullptr;
} // namespace

TEST (AllocationGuard, CatchesAnAllocationInsideItsScope)
{
    tovin::test::ScopedAllocationGuard guard;
    auto p = std::make_unique<int> (7);
    escapedAllocation = p.get();
    // The bound is at least one, not exactly one, so other allocations the guard also counts do
    // not fail the test.
    EXPECT_GE (guard.violations(), 1);
}

TEST (AllocationGuard, IgnoresOtherThreadsAndCodeOutsideItsScope)
{
    // This allocation happens before the guard exists, so it must not be counted.
    auto before = std::make_unique<std::vector<int>> (100);
    tovin::test::ScopedAllocationGuard guard;
    std::thread ([] { auto v = std::make_unique<std::vector<int>> (100); }).join();
    const int seen = guard.violations();
    // The worker's vector is allocated on another thread and is ignored; up to two counts are
    // allowed for the thread's own state, created here.
    EXPECT_LE (seen, 2) << "only the thread object itself, made by this thread";
}

namespace
{
struct BlockPlan
{
    const char* name;
    std::vector<int> sizes; // repeated in turn
};

// Parameter settings that put the engine in each of its processing modes.
struct ModeSettings
{
    const char* name;
    ParameterValues values;
    int listen;
};

// Each listen value is copied into listenIndex before preparation.
const ModeSettings modeSettings[] = {
    { "global rotation", { { "mono_compatible", 0.0f } }, -1 },
    { "global in phase", { { "mono_compatible", 1.0f } }, -1 },
    { "split in phase, listening", { { "split", 1.0f }, { "xover4_on", 1.0f } }, 1 },
    { "split with rotation, listening", { { "split", 1.0f }, { "xover4_on", 1.0f }, { "s2_mono", 0.0f } }, 2 },
    { "linear phase, split with rotation, listening",
      { { "linear_phase", 1.0f }, { "split", 1.0f }, { "xover4_on", 1.0f }, { "s2_mono", 0.0f } }, 2 },
};

void expectNoAllocation (double rate, const BlockPlan& plan, bool monoInput, const ModeSettings& mode)
{
    SCOPED_TRACE (testing::Message() << rate << " Hz, " << plan.name << ", " << mode.name << (monoInput ? ", mono input" : ""));
    ZelTovinAudioProcessor p;
    if (monoInput)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // A refused layout ends this helper early, because ASSERT returns from a void function.
        ASSERT_TRUE (p.setBusesLayout (layout));
    }
    applySettings (p, mode.values);
    p.listenIndex = mode.listen;
    // A maximum block of 4096 matches the largest planned size and the noise buffer, so no block
    // exceeds what was prepared.
    p.prepareToPlay (rate, 4096);
    // The linear path's first filters arrive before the guarded blocks.
    if (p.engine.linearActive)
    {
        ASSERT_TRUE (settleLinearPhase (p));
    }

    auto buffer = noiseBuffer (2, 4096);
    juce::MidiBuffer midi;
    for (int round = 0; round < 24; ++round)
    {
        // Sizes cycle through the plan: with the nine-size plan, round 10 takes index 1 (4096),
        // and round 3 takes index 3, a zero-length block.
        const int n = plan.sizes[(size_t) round % plan.sizes.size()];
        // The view points into the first n samples of the shared buffer; it is built before the
        // guard, so its construction is not counted.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        // Automation between blocks, as a host does: the gain ramps, bypass flips.
        setParam (p, "output_gain", round % 2 == 0 ? -6.0f : 3.0f);
        // Bypass turns on at rounds 4, 9, 14 and 19 and off again on the next round.
        setParam (p, "bypass", round % 5 == 4 ? 1.0f : 0.0f);
        // Width wraps below 180; for example, round 23 gives 161.
        setParam (p, "width", (float) (round * 7 % 180));
        setParam (p, "xover4", 300.0f + 100.0f * (float) round);

        tovin::test::ScopedAllocationGuard guard;
        p.processBlock (view, midi);
        ASSERT_EQ (guard.violations(), 0) << "block " << round << " of " << n << " samples";
    }
}
} // namespace

TEST (Realtime, ProcessBlockNeverAllocates)
{
    const BlockPlan plans[] = {
        { "1", { 1 } },       { "2", { 2 } },     { "31", { 31 } },   { "32", { 32 } },
        { "33", { 33 } },     { "511", { 511 } }, { "512", { 512 } }, { "4096", { 4096 } },
        { "changing every block", { 1, 4096, 33, 0, 512, 2, 31, 1000, 64 } },
    };

    // There are 3 rates, 9 plans and 5 modes, so 135 stereo runs.
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        for (const auto& plan : plans)
            for (const auto& mode : modeSettings)
                expectNoAllocation (rate, plan, false, mode);

    // A single mono-input run uses the changing plan in global rotation.
    expectNoAllocation (48000.0, plans[8], true, modeSettings[0]);
}
