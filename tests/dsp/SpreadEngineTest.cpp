/*
 * Drives the spread engine with synthetic mono and partly correlated stereo and checks the result
 * against its settings: the target angle law, the correlation reached, level, mono sum, bypass
 * fades, range limits, section listening, decay to exact zeros, block-size independence and the
 * section angle meters. Each test builds a fresh engine, sets fields through configure or
 * directly, feeds blocks through process, then reads the output and the atomic meters.
 */
#include "dsp/SpreadEngine.h"

#include "StereoSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double twoPi = 6.283185307179586;

using tovin::test::correlatedNoise;
using tovin::test::Stereo;

// Both channels carry the same uniform noise in ±0.5, so input correlation is exactly 1; the fixed
// seed makes every run identical.
Stereo monoNoise (size_t n, unsigned seed = 7)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = dist (gen);
    return s;
}

Stereo monoSine (size_t n, double frequency, float amplitude = 0.5f)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * (float) std::sin (twoPi * frequency * (double) i / fs);
    return s;
}

// Feeds the signal in blocks of block samples, the last one shorter (96000 samples in blocks of
// 512 end on a block of 256), writing into separate output buffers.
Stereo run (wdsp::SpreadEngine& e, const Stereo& in, int block = 512)
{
    Stereo out (in.size());
    for (size_t start = 0; start < in.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, in.size() - start);
        e.process (in.left.data() + start, in.right.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

// Normalised cross-correlation of the channels from sample from to the end, so the unsettled start
// is left out; identical channels give 1.
double correlation (const Stereo& s, size_t from)
{
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = from; i < s.size(); ++i)
    {
        xy += (double) s.left[i] * s.right[i];
        xx += (double) s.left[i] * s.left[i];
        yy += (double) s.right[i] * s.right[i];
    }
    return xy / std::sqrt (xx * yy);
}

// Mean power in dB over the tail; the 1e-30 keeps the logarithm finite, so silence reads as -300
// dB.
double powerDb (const std::vector<float>& x, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (x.size() - from) + 1e-30);
}

// Largest jump between neighbouring samples in [from, to), used to detect clicks.
double maxStep (const std::vector<float>& x, size_t from, size_t to)
{
    double m = 0;
    for (size_t i = from + 1; i < to; ++i)
        m = std::max (m, (double) std::abs (x[i] - x[i - 1]));
    return m;
}

struct EngineSettings
{
    float widthDegrees = 90.0f;
    bool inPhase = true;
    bool split = false;
    int crossovers = 0;
    float rangeLow = 20.0f;
    float rangeHigh = 20000.0f;
};

void configure (wdsp::SpreadEngine& e, const EngineSettings& s, double rate = fs)
{
    // Width is stored as a fraction of 90 degrees: 90 gives 1.0, 120 gives 4/3, 150 gives 5/3.
    e.width = s.widthDegrees / 90.0f;
    e.inPhase = s.inPhase;
    e.splitEnabled = s.split;
    e.numCrossovers = s.crossovers;
    e.rangeLow = s.rangeLow;
    e.rangeHigh = s.rangeHigh;
    // prepare is called last; fields not covered here, such as section widths or the listen index,
    // keep whatever the test set before calling.
    e.prepare (rate);
}
} // namespace

TEST (SpreadEngine, TargetAngleFollowsCorrelationAndCaps)
{
    // The expectations fit acos(cos(width × 90°) / correlation): width 2/3 is 60°, and 0.5 / 0.8
    // gives acos(0.625). The angle is 0 for zero or negative width, for correlations 0.001 and
    // -0.4, and where the quotient exceeds 1 (cos 45° / 0.5); width 2 would reach π but stops at
    // 2.6180 (150°) in phase and 2.9671 (170°) with rotation.
    const struct
    {
        double width, correlation;
        bool inPhase;
        double expected;
    } cases[] = {
        { 4.0 / 3.0, 1.0, true, 2.0944 }, { 2.0, 1.0, true, 2.6180 },  { 2.0, 1.0, false, 2.9671 },
        { 0.5, 0.5, false, 0.0 },         { 1.0, 0.001, false, 0.0 },  { 1.0, -0.4, true, 0.0 },
        { 0.0, 1.0, false, 0.0 },         { -1.0, 1.0, false, 0.0 },   { 1.0, 0.5, false, 1.5708 },
        { 2.0 / 3.0, 0.8, false, std::acos (0.5 / 0.8) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (wdsp::SpreadEngine::targetAngle (c.width, c.correlation, c.inPhase), c.expected, 1e-4)
            << c.width << ", " << c.correlation << ", " << c.inPhase;
}

TEST (SpreadEngine, PhaseRotationWidensMonoNoiseToTheTargetAngle)
{
    for (const float degrees : { 60.0f, 90.0f, 120.0f })
    {
        SCOPED_TRACE (degrees);
        wdsp::SpreadEngine e;
        configure (e, { degrees, false });
        const auto in = monoNoise ((size_t) fs * 2);
        const auto out = run (e, in);
        const size_t settled = (size_t) fs;

        // With rotation the channels end cos(degrees) apart (0.5 at 60°, -0.5 at 120°), each at
        // its input level within 0.5 dB; the meters agree, and currentAngle is in radians.
        EXPECT_NEAR (correlation (out, settled), std::cos (degrees * twoPi / 360.0), 0.05);
        EXPECT_NEAR (powerDb (out.left, settled), powerDb (in.left, settled), 0.5);
        EXPECT_NEAR (powerDb (out.right, settled), powerDb (in.right, settled), 0.5);
        EXPECT_NEAR (e.outputCorrelation.load(), std::cos (degrees * twoPi / 360.0), 0.1);
        EXPECT_NEAR (e.inputCorrelation.load(), 1.0f, 1e-3f);
        EXPECT_NEAR (e.currentAngle.load(), degrees * twoPi / 360.0, 0.01);
    }
}

TEST (SpreadEngine, AlreadyWideInputIsLeftAsWideAsItWas)
{
    wdsp::SpreadEngine e;
    configure (e, { 60.0f, false });
    // Correlation 0.3 already lies below cos 60° = 0.5, so the quotient 0.5 / 0.3 exceeds 1, the
    // angle stays at 0 and the image passes unchanged.
    const auto in = correlatedNoise ((size_t) fs * 2, 0.3);
    const auto out = run (e, in);
    const size_t settled = (size_t) fs;

    EXPECT_NEAR (e.currentAngle.load(), 0.0f, 1e-3f);
    EXPECT_NEAR (correlation (out, settled), correlation (in, settled), 0.02);
    EXPECT_NEAR (powerDb (out.left, settled), powerDb (in.left, settled), 0.1);
    EXPECT_NEAR (powerDb (out.right, settled), powerDb (in.right, settled), 0.1);
}

TEST (SpreadEngine, MonoSumIsPreservedInPhaseAlsoThroughTheBypassFade)
{
    for (const bool split : { false, true })
    {
        SCOPED_TRACE (split ? "split, in-phase sections" : "global in phase");
        wdsp::SpreadEngine e;
        configure (e, { 150.0f, true, split, split ? 3 : 0 });
        const auto in = monoNoise ((size_t) fs);
        Stereo out (in.size());
        for (size_t start = 0; start < in.size(); start += 256)
        {
            e.bypassed = (start / 4096) % 2 == 1; // flips every 85 ms, inside and outside the fade
            const int n = (int) std::min<size_t> (256, in.size() - start);
            e.process (&in.left[start], &in.right[start], &out.left[start], &out.right[start], n);
        }

        double worst = 0;
        // In-phase widening must keep L + R equal to the input's sum on every sample, through
        // fades too, within float rounding.
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max (worst, (double) std::abs ((out.left[i] + out.right[i]) - (in.left[i] + in.right[i])));
        EXPECT_LT (worst, 1e-5);
        EXPECT_LT (correlation (out, (size_t) fs / 2), 0.9) << "the image must actually widen";
    }
}

TEST (SpreadEngine, WidthZeroInPhaseIsBitExact)
{
    wdsp::SpreadEngine e;
    configure (e, { 0.0f, true });
    const auto in = correlatedNoise (20000, 0.7);
    // 333 is not a multiple of 32, so chunking must also leave the signal bit for bit as it was.
    const auto out = run (e, in, 333);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST (SpreadEngine, BypassSettlesToTheInputAndReturnsWithoutAClick)
{
    for (const bool inPhase : { true, false })
    {
        SCOPED_TRACE (inPhase ? "in phase" : "rotation");
        wdsp::SpreadEngine e;
        configure (e, { 120.0f, inPhase });
        const auto in = monoSine ((size_t) fs, 220.0);
        Stereo out (in.size());
        // Bypass holds from 0.25 s to 0.5 s, and blocks of 100 samples land exactly on both edges.
        const size_t bypassOn = 12000, bypassOff = 24000;
        for (size_t start = 0; start < in.size(); start += 100)
        {
            e.bypassed = start >= bypassOn && start < bypassOff;
            e.process (&in.left[start], &in.right[start], &out.left[start], &out.right[start], 100);
        }

        // After 25 ms (1200 samples) the bypassed output must be the input exactly.
        const size_t settled = bypassOn + (size_t) (0.025 * fs);
        for (size_t i = settled; i < bypassOff; ++i)
        {
            ASSERT_EQ (out.left[i], in.left[i]) << i;
            ASSERT_EQ (out.right[i], in.right[i]) << i;
        }

        for (const auto* channel : { &out.left, &out.right })
        {
            // A transition may exceed the larger of the sine's own largest step and the channel's
            // steady one after sample 40000 by only 5%; a 0.5 sine at 220 Hz moves at most about
            // 0.0144 per sample, and in.left serves both channels because they are equal.
            const double ownStep = std::max (maxStep (in.left, 0, in.size()), maxStep (*channel, 40000, in.size()));
            EXPECT_LE (maxStep (*channel, bypassOff - 10, bypassOff + 2000), ownStep * 1.05);
            EXPECT_LE (maxStep (*channel, bypassOn - 10, bypassOn + 2000), ownStep * 1.05);
        }
    }
}

TEST (SpreadEngine, RangeConfinesTheWidening)
{
    const struct
    {
        double tone;
        bool widened;
    } cases[] = { { 12000.0, true }, { 3000.0, false } };

    for (const bool inPhase : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.tone << " Hz, in phase " << inPhase);
            wdsp::SpreadEngine e;
            // With a range of 15000 to 20000 Hz, the cases expect a 12000 Hz tone to widen below
            // 0.8 and a 3000 Hz tone to stay above 0.99, in both modes.
            configure (e, { 90.0f, inPhase, false, 0, 15000.0f, 20000.0f });
            const auto out = run (e, monoSine ((size_t) fs, c.tone));
            const double r = correlation (out, (size_t) fs / 2);
            if (c.widened)
                EXPECT_LT (r, 0.8);
            else
                EXPECT_GT (r, 0.99);
        }
}

TEST (SpreadEngine, ListeningIsolatesOneSection)
{
    const struct
    {
        int section;
        double tone;
    } cases[] = { { 0, 4000.0 }, { 1, 60.0 } };

    for (const bool inPhase : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "section " << c.section << ", in phase " << inPhase);
            wdsp::SpreadEngine e;
            // These fields are set before configure, which covers only the global ones, so prepare
            // already sees them.
            e.crossoverFreqs[0] = 500.0f;
            for (auto& s : e.sectionInPhase)
                s = inPhase;
            e.listenIndex = c.section;
            configure (e, { 90.0f, true, true, 1 });
            const auto in = monoSine ((size_t) fs, c.tone);
            const auto out = run (e, in);
            const size_t settled = (size_t) fs / 2;
            // Listening to section 0 must drop a 4000 Hz tone, and section 1 a 60 Hz tone, by more
            // than 30 dB, on either side of the 500 Hz crossover.
            EXPECT_LT (powerDb (out.left, settled), powerDb (in.left, settled) - 30.0);
            EXPECT_LT (powerDb (out.right, settled), powerDb (in.right, settled) - 30.0);
        }
}

TEST (SpreadEngine, ListenIndexOutsideTheSectionsDoesNothing)
{
    const auto in = monoNoise ((size_t) fs / 2);
    Stereo reference;
    // With one crossover the sections are 0 and 1; -1 runs first and becomes the reference, and 2,
    // 7 and -3 must match it exactly.
    for (const int listen : { -1, 2, 7, -3 })
    {
        SCOPED_TRACE (listen);
        wdsp::SpreadEngine e;
        e.crossoverFreqs[0] = 500.0f;
        e.listenIndex = listen;
        configure (e, { 90.0f, true, true, 1 });
        const auto out = run (e, in);
        if (listen == -1)
            reference = out;
        else
            EXPECT_TRUE (out.left == reference.left && out.right == reference.right);
    }
}

TEST (SpreadEngine, ImpulseDecaysToExactZerosInEveryMode)
{
    const EngineSettings modes[] = {
        { 120.0f, false }, { 120.0f, true }, { 120.0f, true, true, 3 }, { 120.0f, false, true, 3 },
    };
    for (const auto& m : modes)
    {
        SCOPED_TRACE (testing::Message() << "in phase " << m.inPhase << ", split " << m.split);
        wdsp::SpreadEngine e;
        for (auto& s : e.sectionInPhase)
            s = m.inPhase;
        configure (e, m);
        // The narrowest decorrelator bands ring for a few seconds before their
        // states fall below the flush threshold.
        Stereo in ((size_t) fs * 10);
        // One impulse in 10 s of silence; the last 4800 samples (0.1 s) must be exact zeros, not
        // merely small.
        in.left[10] = in.right[10] = 1.0f;
        const auto out = run (e, in);
        for (size_t i = in.size() - 4800; i < in.size(); ++i)
        {
            ASSERT_EQ (out.left[i], 0.0f) << i;
            ASSERT_EQ (out.right[i], 0.0f) << i;
        }
    }
}

TEST (SpreadEngine, BlocksAreProcessedInChunksOf32AndEmptyBlocksChangeNothing)
{
    // A block of 70 samples runs as chunks of 32, 32 and 6: the same output as
    // blocks of exactly those sizes, with empty blocks in between.
    wdsp::SpreadEngine a, b;
    configure (a, { 120.0f, false });
    configure (b, { 120.0f, false });
    const auto in = correlatedNoise (70 * 40, 0.8); // the angle follows the moving correlation
    const auto outA = run (a, in, 70);

    Stereo outB (in.size());
    size_t start = 0;
    for (int i = 0; start < in.size(); ++i)
    {
        // The pattern 32, 32, 6 repeats the split of a block of 70, and 2800 samples are exactly
        // forty such triples.
        const size_t n = (size_t) (i % 3 == 2 ? 6 : 32);
        b.process (&in.left[start], &in.right[start], &outB.left[start], &outB.right[start], (int) n);
        // An empty call with null pointers must be accepted and change no state or meter.
        b.process (nullptr, nullptr, nullptr, nullptr, 0);
        start += n;
    }
    EXPECT_EQ (outA.left, outB.left);
    EXPECT_EQ (outA.right, outB.right);
    EXPECT_EQ (a.outputCorrelation.load(), b.outputCorrelation.load());
}

TEST (SpreadEngine, SilenceReadsAsFullCorrelation)
{
    wdsp::SpreadEngine e;
    configure (e, { 120.0f, false });
    Stereo silence (4800);
    run (e, silence);
    // Silence gives no correlation to measure; both meters must read exactly 1, the same as mono.
    EXPECT_EQ (e.inputCorrelation.load(), 1.0f);
    EXPECT_EQ (e.outputCorrelation.load(), 1.0f);
}

TEST (SpreadEngine, SectionAnglesFollowTheirSectionsAndDecayWhenOff)
{
    wdsp::SpreadEngine e;
    // Section widths and modes are set before configure, which does not touch them.
    e.sectionWidth[0] = 4.0f / 3.0f;
    e.sectionInPhase[1] = false;
    e.sectionWidth[1] = 2.0f;
    configure (e, { 90.0f, true, true, 1 });
    run (e, monoNoise ((size_t) fs));
    // For mono input, width 4/3 gives 120° and width 2 with rotation reaches the 170° cap; section
    // 2 lies past the only crossover and stays at 0.
    EXPECT_NEAR (e.sectionAngles[0].load(), 2.0944f, 0.02f);
    EXPECT_NEAR (e.sectionAngles[1].load(), 2.9671f, 0.02f);
    EXPECT_NEAR (e.sectionAngles[2].load(), 0.0f, 1e-6f) << "beyond the crossovers";

    // Switching a section off must bring its meter back to 0 within half a second instead of
    // holding the last angle.
    e.sectionOn[1] = false;
    run (e, monoNoise ((size_t) fs / 2));
    EXPECT_NEAR (e.sectionAngles[1].load(), 0.0f, 1e-3f);
}
