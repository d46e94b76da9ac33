/*
 * Runs whole signals through the spread engine with the linear path on. Each test prepares the
 * engine, waits until the path plays its current design at full gain, then feeds blocks in place
 * and measures the output. The checks cover the exact latency of an impulse, cancellation of the
 * mid term, the width angle, bypass, soloing a band, clicks when switching in and out, and
 * fallback when the worker thread cannot start.
 */
#include "LinearFixture.h"

#include "StereoSignal.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
using tovin::test::prepareLinear;
using tovin::test::settleLinear;
constexpr double twoPi = 6.283185307179586;

using tovin::test::correlatedNoise;
using tovin::test::Stereo;

// Mono sum of tones of the given frequencies, each of the given amplitude,
// starting at sample offset (so that consecutive calls continue the tones).
Stereo monoTones (size_t n, std::initializer_list<double> frequencies, double fs, float amplitude, size_t offset = 0)
{
    // Phase comes from the absolute sample index offset + i. Passing the output length so far
    // keeps successive calls continuous.
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (const double f : frequencies)
            v += std::sin (twoPi * f * (double) (offset + i) / fs);
        s.left[i] = s.right[i] = amplitude * (float) v;
    }
    return s;
}

// Runs the input through the engine in blocks and appends the output to out.
void run (wdsp::SpreadEngine& e, const Stereo& in, Stereo& out, int block = 256)
{
    // Each block is copied out first, because process writes in place. The input vector stays
    // intact for later comparison. The last block may be shorter.
    for (size_t start = 0; start < in.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, in.size() - start);
        std::vector<float> l (in.left.begin() + (long) start, in.left.begin() + (long) start + n);
        std::vector<float> r (in.right.begin() + (long) start, in.right.begin() + (long) start + n);
        e.process (l.data(), r.data(), l.data(), r.data(), n);
        out.left.insert (out.left.end(), l.begin(), l.end());
        out.right.insert (out.right.end(), r.begin(), r.end());
    }
}

Stereo run (wdsp::SpreadEngine& e, const Stereo& in)
{
    Stereo out;
    run (e, in, out);
    return out;
}

// Amplitude of the tone at f in x[from..from + n), n a whole number of its periods.
double toneAmplitude (const std::vector<float>& x, size_t from, size_t n, double f, double fs)
{
    // A single DFT bin at f, with phase taken from the absolute index. 2|sum|/n is the sine's
    // amplitude. Whole periods keep the other tones from leaking in: 48000 samples at 48 kHz hold
    // 50, 450 and 9000 periods of the tones used here.
    std::complex<double> sum;
    for (size_t i = 0; i < n; ++i)
        sum += (double) x[from + i] * std::polar (1.0, -twoPi * f * (double) (from + i) / fs);
    return 2.0 * std::abs (sum) / (double) n;
}

double largestStep (const Stereo& s, size_t from, size_t to)
{
    double worst = 0.0;
    // Starts at index 1 or later, so that i - 1 is always valid. Both channels count.
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        worst = std::max ({ worst, (double) std::abs (s.left[i] - s.left[i - 1]),
                            (double) std::abs (s.right[i] - s.right[i - 1]) });
    return worst;
}

void setSplit (wdsp::SpreadEngine& e, std::initializer_list<float> crossovers, float sectionWidth)
{
    e.splitEnabled = true;
    e.numCrossovers = (int) crossovers.size();
    size_t i = 0;
    for (const float f : crossovers)
        e.crossoverFreqs[i++] = f;
    for (auto& w : e.sectionWidth)
        w = sectionWidth;
}

struct ModeCase
{
    const char* name;
    bool inPhase;
    bool split;
};
// The split modes set the seven crossovers and per-section phase mode. The global modes only set
// inPhase and width.
const ModeCase modeCases[] = { { "global rotation", false, false }, { "global in phase", true, false },
                               { "split in phase", true, true }, { "split with rotation", false, true } };

void setMode (wdsp::SpreadEngine& e, const ModeCase& mode, float width)
{
    e.inPhase = mode.inPhase;
    e.width = width;
    if (mode.split)
    {
        setSplit (e, { 80.0f, 200.0f, 500.0f, 1200.0f, 3000.0f, 6000.0f, 12000.0f }, width);
        for (auto& s : e.sectionInPhase)
            s = mode.inPhase;
    }
}
} // namespace

TEST (LinearPhase, WithEveryAngleZeroAnImpulseComesOutExactlyTheLatencyLater)
{
    for (const double fs : { 48000.0, 96000.0 })
        for (const int quality : { 0, 1 })
            for (const auto& mode : modeCases)
            {
                SCOPED_TRACE (testing::Message() << fs << " Hz, quality " << quality << ", " << mode.name);
                wdsp::SpreadEngine e;
                setMode (e, mode, 0.0f);
                prepareLinear (e, fs, quality);
                settleLinear (e);

                // The engine's latency must equal the one the size table gives for this rate and
                // quality.
                const int latency = e.linearPath.latency();
                ASSERT_EQ (latency, wdsp::LinearPath::sizesFor (fs, quality).latency());
                // Twice the latency covers the delayed impulse and its surroundings. Left and
                // right get different values, so a channel swap or mix would show.
                Stereo impulse ((size_t) (2 * latency));
                impulse.left[0] = 1.0f;
                impulse.right[0] = -0.5f;
                const auto out = run (e, impulse);
                for (size_t i = 0; i < out.size(); ++i)
                {
                    const bool at = i == (size_t) latency;
                    ASSERT_NEAR (out.left[i], at ? 1.0f : 0.0f, 1e-6f) << i;
                    ASSERT_NEAR (out.right[i], at ? -0.5f : 0.0f, 1e-6f) << i;
                }
            }
}

// The decorrelated mid is added to the left and subtracted from the right,
// so the sum is the delayed input sum, also across the crossfade that every
// partition makes while the angles move.
TEST (LinearPhase, MidTermCancelsInTheSumAlsoWhileRemixingEveryPartition)
{
    const double fs = 48000.0;
    for (const auto& mode : { modeCases[1], modeCases[2] })
    {
        SCOPED_TRACE (mode.name);
        wdsp::SpreadEngine e;
        setMode (e, mode, 1.0f);
        prepareLinear (e, fs, 0);
        settleLinear (e);

        // The input is 48000 samples of correlated noise, run in chunks of 128, one partition at
        // 48 kHz and quality 0.
        const auto in = correlatedNoise (48000, 0.8);
        Stereo out;
        for (size_t start = 0; start < in.size(); start += 128)
        {
            // Widths that never settle: the gains change at every partition.
            setMode (e, mode, start % 256 == 0 ? 0.6f : 1.9f);
            Stereo part (128);
            std::copy_n (in.left.begin() + (long) start, 128, part.left.begin());
            std::copy_n (in.right.begin() + (long) start, 128, part.right.begin());
            run (e, part, out, 128);
        }

        const auto latency = (size_t) e.linearPath.latency();
        double widened = 0.0;
        // Output before the latency has no input to match and is skipped.
        for (size_t i = latency; i < out.size(); ++i)
        {
            const double sum = (double) in.left[i - latency] + in.right[i - latency];
            ASSERT_NEAR (out.left[i] + out.right[i], sum, 2e-6) << i;
            widened = std::max (widened, std::abs ((double) out.left[i] - in.left[i - latency]));
        }
        // Without this the sum check could pass on an unwidened, delayed copy of the input.
        EXPECT_GT (widened, 0.1) << "the mid term is there";
    }
}

TEST (LinearPhase, RotationWidensMonoNoiseToTheTargetAngle)
{
    const double fs = 48000.0;
    wdsp::SpreadEngine e;
    // A width of 120/90 sets a target angle of 120 degrees between the channels.
    setMode (e, modeCases[0], 120.0f / 90.0f);
    prepareLinear (e, fs, 1);
    settleLinear (e);

    // A fixed seed makes the noise the same on every run.
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    Stereo in (96000);
    for (size_t i = 0; i < in.size(); ++i)
        in.left[i] = in.right[i] = dist (gen);
    const auto out = run (e, in);

    double xy = 0, xx = 0, yy = 0;
    // The first second is skipped. It holds the latency and the start of the noise.
    for (size_t i = 48000; i < out.size(); ++i)
    {
        xy += (double) out.left[i] * out.right[i];
        xx += (double) out.left[i] * out.left[i];
        yy += (double) out.right[i] * out.right[i];
    }
    // The normalized correlation of the channels should be cos 120 degrees = -0.5, within 0.03.
    EXPECT_NEAR (xy / std::sqrt (xx * yy), std::cos (120.0 * twoPi / 360.0), 0.03);
}

TEST (LinearPhase, BypassGivesTheDelayedInput)
{
    wdsp::SpreadEngine e;
    e.width = 1.5f;
    prepareLinear (e, 48000.0, 0);
    settleLinear (e);
    e.bypassed = true;

    const auto in = correlatedNoise (9600, 0.8);
    const auto out = run (e, in);
    const auto latency = (size_t) e.linearPath.latency();
    // Comparison begins 960 samples past the latency, which leaves room for the change into
    // bypass. From there on, the output equals the delayed input exactly.
    for (size_t i = 960 + latency; i < out.size(); ++i)
    {
        ASSERT_EQ (out.left[i], in.left[i - latency]) << i;
        ASSERT_EQ (out.right[i], in.right[i - latency]) << i;
    }
}

// Section 1 of the split 200 / 1000 / 3000 Hz is band 2; a tone in it passes,
// tones below and above it go with every other band's terms.
TEST (LinearPhase, ListeningLeavesOnlyTheListenedBand)
{
    const double fs = 48000.0;
    for (const bool inPhase : { true, false })
    {
        SCOPED_TRACE (inPhase ? "in phase" : "rotating");
        wdsp::SpreadEngine e;
        setSplit (e, { 200.0f, 1000.0f, 3000.0f }, 1.6f);
        for (auto& s : e.sectionInPhase)
            s = inPhase;
        e.listenIndex = 1;
        prepareLinear (e, fs, 1);
        settleLinear (e);

        // The tones at 50, 450 and 9000 Hz fall below, inside and above the 200 to 1000 Hz
        // section. The second second is measured.
        const auto out = run (e, monoTones (96000, { 50.0, 450.0, 9000.0 }, fs, 0.3f));
        for (const auto* channel : { &out.left, &out.right })
        {
            EXPECT_GT (toneAmplitude (*channel, 48000, 48000, 450.0, fs), 0.2);
            // A rejected tone must stay under 3 percent of its 0.3 input amplitude.
            EXPECT_LT (toneAmplitude (*channel, 48000, 48000, 50.0, fs), 0.3 * 0.03);
            EXPECT_LT (toneAmplitude (*channel, 48000, 48000, 9000.0, fs), 0.3 * 0.03);
        }
    }
}

// The linear path is silent for its whole delay after a switch (plus the
// first design): it must fade in once the signal is there, not before.
TEST (LinearPhase, SwitchingLinearPhaseOnAndOffNeverStepsAboveTheSignal)
{
    const double fs = 48000.0;
    for (const int quality : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << "quality " << quality);
        wdsp::SpreadEngine e;
        e.setLinearQuality (quality);
        e.prepare (fs);

        Stereo out;
        // Passing out.size() as the offset keeps the 1 kHz tone continuous across calls.
        const auto play = [&] (size_t n) { run (e, monoTones (n, { 1000.0 }, fs, 0.5f, out.size()), out); };
        play (14400);
        const size_t switchedOn = out.size();
        e.prepareLinearPath();
        e.linearRequested = true;
        // Waits at most 5000 chunks. It sleeps only while no filters have arrived, so that the
        // worker can design.
        for (int i = 0; i < 5000 && ! (e.linearActive && e.pathGain >= 1.0f); ++i)
        {
            play (256);
            if (! e.linearPath.haveFilters)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        ASSERT_TRUE (e.linearActive && e.pathGain >= 1.0f);
        play (9600);
        const size_t switchedOff = out.size();
        e.linearRequested = false;
        play (14400);
        ASSERT_FALSE (e.linearActive);

        // The reference is the largest sample step in the 4800 samples before each switch. For a
        // 0.5 sine at 1 kHz that is about 0.5 * 2 * pi * 1000 / 48000, roughly 0.065, which clears
        // 0.05.
        const double steady = std::max (largestStep (out, switchedOn - 4800, switchedOn),
                                        largestStep (out, switchedOff - 4800, switchedOff));
        EXPECT_GT (steady, 0.05);
        // No step anywhere, including the fades around both switches, may exceed the steady tone's
        // by more than 5 percent.
        EXPECT_LE (largestStep (out, 0, out.size()), 1.05 * steady);
    }
}

TEST (LinearPhase, ListeningWorksAgainAfterLeavingLinearPhase)
{
    const double fs = 48000.0;
    wdsp::SpreadEngine e;
    setSplit (e, { 200.0f, 1000.0f, 3000.0f }, 1.6f);
    e.listenIndex = 1;
    e.prepare (fs);

    Stereo out;
    const auto play = [&] (size_t n) { run (e, monoTones (n, { 50.0, 450.0, 9000.0 }, fs, 0.3f, out.size()), out); };
    play (24000);
    e.prepareLinearPath();
    e.linearRequested = true;
    settleLinear (e);
    // Listening is turned off while the linear path plays, then linear phase is left.
    e.listenIndex = -1;
    play (9600);
    e.linearRequested = false;
    play (9600);
    ASSERT_FALSE (e.linearActive);

    e.listenIndex = 1;
    // Half a second is skipped after listening is turned back on, then one second is measured.
    const size_t from = out.size() + 24000;
    play (72000);
    EXPECT_GT (toneAmplitude (out.left, from, 48000, 450.0, fs), 0.2);
    EXPECT_LT (toneAmplitude (out.left, from, 48000, 50.0, fs), 0.3 * 0.03);
    EXPECT_LT (toneAmplitude (out.left, from, 48000, 9000.0, fs), 0.3 * 0.03);
}

// Runs in a child process whose address space leaves no room for the
// worker's stack, so the path's thread cannot be created.
TEST (LinearPhase, FailedPreparationLeavesTheRecursivePathPlaying)
{
    // The threadsafe style re-runs the test binary for the child, so the lowered limit only
    // affects that process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto child = []
    {
        wdsp::SpreadEngine e;
        e.linearRequested = true;
        std::vector<float> l (4096), r (4096);

        // The first field of /proc/self/statm is the process's total size in pages. A failed read
        // leaves 0.
        long pages = 0;
        if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        rlimit limit {};
        getrlimit (RLIMIT_AS, &limit);
        // The address space is capped at the current size, counted as 4096-byte pages, plus 4 MiB.
        limit.rlim_cur = (rlim_t) pages * 4096 + (4u << 20);
        setrlimit (RLIMIT_AS, &limit);

        e.prepare (48000.0);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = (float) std::sin ((double) i * 0.05);
        e.process (l.data(), r.data(), l.data(), r.data(), 4096);
        const bool sounds = std::abs (l[4000]) > 0.01f;
        // Exits with 0 only when the linear path is neither ready nor active and the output, at
        // sample 4000, still carries the sine.
        std::exit (! e.linearReady && ! e.linearActive && sounds ? 0 : 1);
    };
    EXPECT_EXIT (child(), testing::ExitedWithCode (0), "");
}
