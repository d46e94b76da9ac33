/*
 * Tests the decorrelator's parts: a band-pass biquad per third-octave band, a first-order all-pass
 * coefficient per band, and decorrelatorResponse. decorrelatorResponse combines the bands of one
 * parity, each weighted and run through its band-pass and then its all-pass, negates the sum and
 * applies the high-pass twice. The checks cover unit real gain and a −90° all-pass at each band
 * centre, the band-pass Q, zero output for zero weights, parity selection, and agreement with a
 * sample-by-sample run.
 */
#include "SineProbe.h"
#include "dsp/Butterworth.h"
#include "dsp/Decorrelator.h"
#include "dsp/RangeFilters.h"
#include "dsp/ThirdOctave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr int bands = wdsp::numThirdOctaveBands;
} // namespace

TEST (Decorrelator, BandFiltersPeakAtUnityAndTurnByQuarterCycleAtTheCentre)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
        for (int band = 0; band < bands; ++band)
        {
            // Centres are limited to 0.45 fs. At 44100 Hz, higher bands are probed at 19845 Hz.
            const double fc = std::min (0.45 * fs, wdsp::thirdOctaveFrequency (band));
            SCOPED_TRACE (testing::Message() << fs << " Hz, band " << band);
            const auto bp = wdsp::decorrelatorBandPass (band, fs).response (fc, fs);
            EXPECT_NEAR (bp.real(), 1.0, 1e-9);
            EXPECT_NEAR (bp.imag(), 0.0, 1e-9);

            const double c = wdsp::decorrelatorAllPassCoefficient (band, fs);
            // Evaluates the first-order all-pass (c + z⁻¹)/(1 + c·z⁻¹) at z⁻¹ = e^(−iω). At the
            // centre it must equal −i, a quarter-cycle lag.
            const auto z1 = std::polar (1.0, -2.0 * 3.14159265358979323846 * fc / fs);
            const auto ap = (c + z1) / (1.0 + c * z1);
            EXPECT_NEAR (ap.real(), 0.0, 1e-9);
            EXPECT_NEAR (ap.imag(), -1.0, 1e-9);
        }

    // Q = 1.2 x the Q of a third-octave band, recovered from alpha = b0 / (1 - b0).
    const auto bp = wdsp::decorrelatorBandPass (15, 48000.0);
    // A unity-peak band-pass has b0 = α/(1 + α), so α = b0/(1 − b0) and Q = sin ω/(2α), with band
    // 15 taken at 640 Hz. A third-octave Q of 4.3185 times 1.2 gives 5.1822.
    const double alpha = bp.b0 / (1.0 - bp.b0);
    const double q = std::sin (2.0 * 3.14159265358979323846 * 640.0 / 48000.0) / (2.0 * alpha);
    EXPECT_NEAR (q, 5.1822, 1e-4);
}

TEST (Decorrelator, ZeroWeightsGiveNoOutput)
{
    // With all weights zero, the output is exactly zero at every frequency for both parities.
    const double zeros[bands] = {};
    const auto hp = wdsp::butterworthHighPass (12.0, 48000.0);
    for (const double f : { 0.0, 20.0, 1000.0, 24000.0 })
        for (const int first : { 0, 1 })
            EXPECT_EQ (wdsp::decorrelatorResponse (f, 48000.0, zeros, first, hp), std::complex<double> (0.0));
}

TEST (Decorrelator, FirstBandSelectsTheEvenOrTheOddBands)
{
    double even[bands] = {};
    double odd[bands] = {};
    double all[bands];
    wdsp::computeRangeWeights ({ 100.0, 8000.0 }, 48000.0, all);
    // Splits the range weights by index parity. A response that reads only the odd bands (first =
    // 1) must then give exactly zero from the even-only set, and the reverse also holds.
    for (int j = 0; j < bands; ++j)
        (j % 2 == 0 ? even : odd)[j] = all[j];

    const auto hp = wdsp::butterworthHighPass (60.0, 48000.0);
    for (const double f : { 90.0, 700.0, 5000.0 })
    {
        EXPECT_EQ (wdsp::decorrelatorResponse (f, 48000.0, even, 1, hp), std::complex<double> (0.0));
        EXPECT_EQ (wdsp::decorrelatorResponse (f, 48000.0, odd, 0, hp), std::complex<double> (0.0));
        EXPECT_NE (wdsp::decorrelatorResponse (f, 48000.0, all, 0, hp), std::complex<double> (0.0));
        EXPECT_NE (wdsp::decorrelatorResponse (f, 48000.0, all, 1, hp), std::complex<double> (0.0));
    }
}

TEST (Decorrelator, ResponseMatchesTheBandFiltersRunOnASine)
{
    const double fs = 48000.0;
    double weights[bands];
    wdsp::computeRangeWeights ({ 60.0, 12000.0 }, fs, weights);
    const auto highPass = wdsp::butterworthHighPass (36.0, fs);

    wdsp::Biquad bandPass[bands];
    double allPassCoeff[bands];
    for (int j = 0; j < bands; ++j)
    {
        bandPass[j] = wdsp::decorrelatorBandPass (j, fs);
        allPassCoeff[j] = wdsp::decorrelatorAllPassCoefficient (j, fs);
    }

    for (const int first : { 0, 1 })
        for (const double f : { 50.0, 450.0, 3300.0, 11000.0 })
        {
            SCOPED_TRACE (testing::Message() << "first band " << first << ", " << f << " Hz");
            // Per band {band-pass s1, s2, previous band-pass output, previous all-pass output}.
            double state[bands][4] = {};
            double highPassState[2][2] = {};
            const auto expected = wdsp::decorrelatorResponse (f, fs, weights, first, highPass);
            const double deviation = tovin::test::deviationFromResponse (
                [&] (double x) {
                    double sum = 0.0;
                    // Only every second band, starting at first, contributes.
                    for (int j = first; j < bands; j += 2)
                    {
                        auto& s = state[j];
                        const double b = bandPass[j].process (x, s);
                        // The difference equation of (c + z⁻¹)/(1 + c·z⁻¹): c times the band-pass
                        // output, plus the previous band-pass output, minus c times the previous
                        // all-pass output.
                        const double a = allPassCoeff[j] * b + s[2] - allPassCoeff[j] * s[3];
                        s[2] = b;
                        s[3] = a;
                        // Subtracting the weighted bands gives the negation that
                        // decorrelatorResponse is expected to include.
                        sum -= weights[j] * a;
                    }
                    return highPass.processTwice (sum, highPassState);
                },
                expected, f, fs, 192000);
            // A response well above zero keeps the deviation check from passing on silence alone.
            EXPECT_GT (std::abs (expected), 1e-3);
            EXPECT_LT (deviation, 1e-8);
        }
}
