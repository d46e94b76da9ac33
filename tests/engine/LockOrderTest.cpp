#include "ProcessorFixture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
constexpr int rounds = 300;
constexpr auto watchdogTimeout = std::chrono::minutes (2);

// Runs both loops on threads of their own and waits for them; a deadlock
// ends the test run with a failure instead of hanging it.
template <typename AudioLoop, typename MessageLoop>
void runWithWatchdog (AudioLoop&& audioLoop, MessageLoop&& messageLoop)
{
    std::atomic<int> finished { 0 };
    std::thread audio ([&] { audioLoop(); ++finished; });
    std::thread message ([&] { messageLoop(); ++finished; });

    const auto deadline = std::chrono::steady_clock::now() + watchdogTimeout;
    while (finished.load() < 2)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf (stderr, "deadlock: the audio and message threads are still waiting for each other\n");
            std::fflush (stderr);
            std::_Exit (EXIT_FAILURE); // the threads cannot be joined
        }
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

    runWithWatchdog (
        [&p]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            for (int i = 0; i < rounds; ++i)
            {
                const juce::ScopedLock lock (p.getCallbackLock());
                p.prepareToPlay (48000.0, 64);
                if (! p.isSuspended())
                {
                    buffer.clear();
                    p.processBlock (buffer, midi);
                }
            }
        },
        [&p]
        {
            for (int i = 0; i < rounds; ++i)
            {
                setParam (p, "linear_quality", (float) (i % 2));
                std::this_thread::yield();
                p.handleAsyncUpdate();
            }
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

    runWithWatchdog (
        [&p]
        {
            for (int i = 0; i < rounds; ++i)
                p.prepareToPlay (i % 3 == 0 ? 96000.0 : 48000.0, 64);
        },
        [&p]
        {
            for (int i = 0; i < rounds; ++i)
            {
                setParam (p, "linear_quality", (float) (i % 2));
                p.handleAsyncUpdate();
            }
        });

    ASSERT_TRUE (p.engine.linearReady.load());
    EXPECT_EQ (p.getLatencySamples(), wdsp::LinearPath::sizesFor (p.engine.sampleRate, p.engine.linearQuality.load()).latency());
}
