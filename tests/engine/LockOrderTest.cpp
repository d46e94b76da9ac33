#include "ProcessorFixture.h"
#include "Watchdog.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
constexpr int rounds = 300;

// Runs rounds of each loop on threads of their own and waits for them. A
// deadlock ends the test run with a failure instead of hanging it: the
// watchdog fires when neither thread has finished a round within its limit
// (a minute), which a round is far from needing, however loaded the machine
// and whatever the sanitizer. A slow run that keeps finishing rounds is no
// deadlock, so the whole run has no time limit of its own.
template <typename AudioRound, typename MessageRound>
void runWithWatchdog (AudioRound&& audioRound, MessageRound&& messageRound)
{
    tovin::test::Watchdog watchdog;
    std::atomic<int> roundsDone { 0 }, finished { 0 };
    const auto loop = [&] (auto& round)
    {
        for (int i = 0; i < rounds; ++i)
        {
            round (i);
            ++roundsDone;
        }
        ++finished;
    };
    std::thread audio ([&] { loop (audioRound); });
    std::thread message ([&] { loop (messageRound); });

    while (finished.load() < 2)
    {
        const int done = roundsDone.load();
        const auto watched = watchdog.watch ("the next round of the audio or message thread after " + std::to_string (done)
                                             + " rounds (deadlock)");
        while (roundsDone.load() == done && finished.load() < 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    audio.join();
    message.join();
}
} // namespace

// Some wrappers call prepareToPlay on the audio thread while they hold the
// processor's callback lock (a block longer than the prepared size), and the
// message thread's update suspends processing, which takes that lock, when the
// linear-phase quality changes. Both prepare the linear path.
TEST (ProcessorThreads, PrepareUnderTheCallbackLockAndQualityUpdatesNeverDeadlock)
{
    ZelTovinAudioProcessor p;
    setParam (p, "linear_phase", 1.0f);
    p.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    runWithWatchdog (
        [&] (int)
        {
            const juce::ScopedLock lock (p.getCallbackLock());
            p.prepareToPlay (48000.0, 64);
            if (! p.isSuspended())
            {
                buffer.clear();
                p.processBlock (buffer, midi);
            }
        },
        [&p] (int i)
        {
            setParam (p, "linear_quality", (float) (i % 2));
            std::this_thread::yield();
            p.handleAsyncUpdate();
        });

    EXPECT_FALSE (p.isSuspended()) << "every suspension was lifted";
    auto block = noiseBuffer (2, 64);
    processOnce (p, block);
    p.handleAsyncUpdate();
    EXPECT_EQ (p.engine.linearQuality.load(), juce::roundToInt (rawParam (p, "linear_quality")));
}

// Preparations at changing rates on one thread and quality updates on the
// other both report the latency; once both have ended, the reported latency
// is that of the engine's final state, not a stale value from a report that
// was overtaken.
TEST (ProcessorThreads, LatencyReportedFromBothThreadsEndsAtTheFinalState)
{
    ZelTovinAudioProcessor p;
    setParam (p, "linear_phase", 1.0f);
    p.prepareToPlay (48000.0, 64);

    runWithWatchdog ([&p] (int i) { p.prepareToPlay (i % 3 == 0 ? 96000.0 : 48000.0, 64); },
                     [&p] (int i)
                     {
                         setParam (p, "linear_quality", (float) (i % 2));
                         p.handleAsyncUpdate();
                     });

    ASSERT_TRUE (p.engine.linearReady.load());
    EXPECT_EQ (p.getLatencySamples(), wdsp::LinearPath::sizesFor (p.engine.sampleRate, p.engine.linearQuality.load()).latency());
}

// Rendering offline, the blocks apply linear-phase changes themselves, under
// the callback lock as a wrapper calls them, while the message thread changes
// the parameters and runs its updates, which then leave the path alone.
TEST (ProcessorThreads, OfflineBlocksApplyLinearPhaseChangesWhileTheMessageThreadUpdates)
{
    ZelTovinAudioProcessor p;
    p.setNonRealtime (true);
    p.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    runWithWatchdog (
        [&] (int)
        {
            const juce::ScopedLock lock (p.getCallbackLock());
            buffer.clear();
            p.processBlock (buffer, midi);
        },
        [&p] (int i)
        {
            setParam (p, "linear_phase", (float) ((i / 25) % 2));
            setParam (p, "linear_quality", (float) ((i / 50) % 2));
            p.handleAsyncUpdate();
        });

    auto block = noiseBuffer (2, 64);
    processOnce (p, block);
    const bool on = rawParam (p, "linear_phase") > 0.5f;
    const int quality = juce::roundToInt (rawParam (p, "linear_quality"));
    EXPECT_EQ (p.engine.linearRequested.load(), on);
    EXPECT_EQ (p.engine.linearQuality.load(), quality);
    EXPECT_EQ (p.getLatencySamples(), on ? wdsp::LinearPath::sizesFor (48000.0, quality).latency() : 0);
}
