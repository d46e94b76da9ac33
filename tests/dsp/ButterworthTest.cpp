/*
 * Checks the second-order sections from the Butterworth designs by comparing their closed-form
 * frequency responses with exact identities and with the sections run on a sine. At each corner,
 * the low-pass, high-pass and crossover all-pass must satisfy lp² + hp² = ap, and the all-pass
 * must have unit magnitude. That identity is what lets a split made of doubled sections add back
 * to an all-pass. Other tests pin the half-power corner, the gains at DC and Nyquist, the 0.45 fs
 * corner limit and the identity default section.
 */
#include "SineProbe.h"
#include "dsp/Biquad.h"
#include "dsp/Butterworth.h"

#include "SectionCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// Every sweep and every corner below is repeated at each of these rates.
constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

// Log-spaced frequencies from 1 Hz to just below Nyquist.
template <typename Check>
void acrossFrequency (double fs, Check&& check)
{
    constexpr int points = 400;
    // The loop runs from 0 to points inclusive, giving 401 points, and f = (0.499 fs)^(i/400). At
    // 48 kHz, i = 0 gives 1 Hz and i = 400 gives 23952 Hz.
    for (int i = 0; i <= points; ++i)
        check (std::pow (0.499 * fs, static_cast<double> (i) / points));
}

using tovin::test::expectSameSection;
} // namespace

TEST (Biquad, DefaultIsIdentity)
{
    // A default section must give a response of exactly 1 and pass samples through unchanged.
    const wdsp::Biquad identity;
    EXPECT_EQ (identity.response (1234.0, 48000.0), std::complex<double> (1.0, 0.0));
    // process reads and updates the two state values, so they start at zero.
    double state[2] = {};
    EXPECT_EQ (identity.process (0.75, state), 0.75);
    EXPECT_EQ (identity.process (-0.5, state), -0.5);
}

TEST (Butterworth, SquaredPairSumsToTheAllPassAtEveryFrequency)
{
    for (const double fs : sampleRates)
        // fs/1600 is the lowest corner any caller designs.
        for (const double fe : { fs / 1600.0, 80.0, 1000.0, 12000.0, 0.45 * fs })
        {
            SCOPED_TRACE (testing::Message() << "fs " << fs << ", edge " << fe);
            const auto lp = wdsp::butterworthLowPass (fe, fs);
            const auto hp = wdsp::butterworthHighPass (fe, fs);
            const auto ap = wdsp::crossoverAllPass (fe, fs);
            acrossFrequency (fs, [&] (double f) {
                const auto l = lp.response (f, fs);
                const auto h = hp.response (f, fs);
                const auto a = ap.response (f, fs);
                // Each section is used twice in series (processTwice), so it is the squared
                // low-pass and squared high-pass that must add up to the all-pass. The absolute
                // tolerance is 1e-9 at every swept point.
                EXPECT_LT (std::abs (l * l + h * h - a), 1e-9) << "at " << f << " Hz";
                EXPECT_NEAR (std::abs (a), 1.0, 1e-9) << "at " << f << " Hz";
            });
        }
}

TEST (Butterworth, HalfPowerAtTheCornerAndUnitGainInThePassband)
{
    // Low corners lose a few digits to the cancellation in 1 - cos w.
    const double fs = 48000.0;
    for (const double fe : { 50.0, 1000.0, 15000.0 })
    {
        const auto lp = wdsp::butterworthLowPass (fe, fs);
        const auto hp = wdsp::butterworthHighPass (fe, fs);
        // Half power is a magnitude of sqrt(0.5), about 0.7071, at the corner for both shapes.
        EXPECT_NEAR (std::abs (lp.response (fe, fs)), std::sqrt (0.5), 1e-10);
        EXPECT_NEAR (std::abs (hp.response (fe, fs)), std::sqrt (0.5), 1e-10);
        EXPECT_LT (std::abs (lp.response (0.0, fs) - 1.0), 1e-10);
        EXPECT_LT (std::abs (hp.response (0.5 * fs, fs) - 1.0), 1e-10);
        // The low-pass must vanish at Nyquist and the high-pass at DC.
        EXPECT_LT (std::abs (lp.response (0.5 * fs, fs)), 1e-10);
        EXPECT_LT (std::abs (hp.response (0.0, fs)), 1e-10);
    }
}

TEST (Butterworth, CornerIsLimitedToFortyFivePercentOfTheRate)
{
    const double fs = 48000.0;
    // 0.45 × 48000 = 21600. Corners of 30000, 90000 and 24000 Hz must therefore design exactly the
    // same section as 21600 Hz.
    expectSameSection (wdsp::butterworthLowPass (30000.0, fs), wdsp::butterworthLowPass (21600.0, fs));
    expectSameSection (wdsp::butterworthHighPass (90000.0, fs), wdsp::butterworthHighPass (21600.0, fs));
    expectSameSection (wdsp::crossoverAllPass (24000.0, fs), wdsp::crossoverAllPass (21600.0, fs));
}

TEST (Biquad, ResponseMatchesTheSectionRunOnASine)
{
    const double fs = 48000.0;
    struct Case
    {
        const char* name;
        wdsp::Biquad section;
    };
    const Case cases[] = {
        { "low-pass 200 Hz", wdsp::butterworthLowPass (200.0, fs) },
        { "high-pass 3 kHz", wdsp::butterworthHighPass (3000.0, fs) },
        { "all-pass 700 Hz", wdsp::crossoverAllPass (700.0, fs) },
        { "asymmetric", { 0.3, -0.2, 0.1, -0.5, 0.25 } },
    };
    for (const auto& c : cases)
        for (const double f : { 60.0, 700.0, 2500.0, 17000.0 })
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << f << " Hz");
            // A fresh, zeroed state for each case and frequency, so each run starts from rest.
            double state[2] = {};
            const auto once = c.section.response (f, fs);
            EXPECT_LT (tovin::test::deviationFromResponse ([&] (double x) { return c.section.process (x, state); },
                                                           once, f, fs),
                       1e-9);

            // processTwice keeps one state pair per pass. Two identical sections in series have
            // the response once × once.
            double pairState[2][2] = {};
            EXPECT_LT (tovin::test::deviationFromResponse (
                           [&] (double x) { return c.section.processTwice (x, pairState); }, once * once, f, fs),
                       1e-9);
        }
}
