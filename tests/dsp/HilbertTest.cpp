/*
 * Tests a pair of all-pass Hilbert branches. Both must have unit magnitude, and branch B must lead
 * branch A by 90° to within 0.71° over a band that scales with the rate. Below that band the lead
 * must fall towards zero while staying positive. The closed-form responses must also match the
 * branches run sample by sample, with branch A delayed by one sample.
 */
#include "SineProbe.h"
#include "dsp/Hilbert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
double phaseDifferenceDegrees (double f, double fs)
{
    // The argument of B/A is B's lead over A, in degrees within (−180, 180].
    const auto ratio = wdsp::hilbertBranchBResponse (f, fs) / wdsp::hilbertBranchAResponse (f, fs);
    return std::arg (ratio) * 180.0 / 3.14159265358979323846;
}
} // namespace

TEST (Hilbert, BranchBLeadsBranchABy90DegreesOverTheBand)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // The band is 22 Hz to 23978 Hz at 48 kHz and scales with the rate.
        const double low = 22.0 * fs / 48000.0;
        // At 96 kHz the band is 44 Hz to 47956 Hz. Points are log-spaced across it.
        const double high = 23978.0 * fs / 48000.0;
        double worst = 0.0;
        constexpr int points = 5000;
        for (int i = 0; i <= points; ++i)
        {
            const double f = low * std::pow (high / low, static_cast<double> (i) / points);
            worst = std::max (worst, std::abs (phaseDifferenceDegrees (f, fs) - 90.0));
            ASSERT_NEAR (std::abs (wdsp::hilbertBranchAResponse (f, fs)), 1.0, 1e-12);
            ASSERT_NEAR (std::abs (wdsp::hilbertBranchBResponse (f, fs)), 1.0, 1e-12);
        }
        EXPECT_LE (worst, 0.71) << fs << " Hz";
    }
}

TEST (Hilbert, DifferenceFallsTowardsZeroBelowTheBand)
{
    // At 48 kHz the lead is about 44° at 5 Hz, smaller at 1 Hz, but still positive.
    EXPECT_NEAR (phaseDifferenceDegrees (5.0, 48000.0), 44.0, 0.5);
    EXPECT_LT (phaseDifferenceDegrees (1.0, 48000.0), phaseDifferenceDegrees (5.0, 48000.0));
    EXPECT_GT (phaseDifferenceDegrees (1.0, 48000.0), 0.0);

    const auto ratio = wdsp::hilbertBranchBResponse (1000.0, 48000.0) / wdsp::hilbertBranchAResponse (1000.0, 48000.0);
    // A positive imaginary part puts the 1 kHz lead between 0° and 180°.
    EXPECT_GT (ratio.imag(), 0.0);
}

TEST (Hilbert, ResponsesMatchTheBranchesRunOnASine)
{
    const double fs = 48000.0;
    for (const double f : { 40.0, 1000.0, 9000.0, 21000.0 })
    {
        SCOPED_TRACE (testing::Message() << f << " Hz");
        // Each stage keeps four state values, all starting at zero.
        double stagesA[wdsp::hilbertStages][4] = {};
        double delayA = 0.0;
        const double deviationA = tovin::test::deviationFromResponse (
            [&] (double x) {
                // Returns the previous branch output, a one-sample delay that the test expects
                // hilbertBranchAResponse to include.
                const double out = delayA;
                delayA = wdsp::processHilbertBranch (wdsp::hilbertCoefficientsA, stagesA, x);
                return out;
            },
            wdsp::hilbertBranchAResponse (f, fs), f, fs);
        EXPECT_LT (deviationA, 1e-9);

        double stagesB[wdsp::hilbertStages][4] = {};
        const double deviationB = tovin::test::deviationFromResponse (
            [&] (double x) { return wdsp::processHilbertBranch (wdsp::hilbertCoefficientsB, stagesB, x); },
            wdsp::hilbertBranchBResponse (f, fs), f, fs);
        EXPECT_LT (deviationB, 1e-9);
    }
}
