/*
 * Checks the third-octave band set against the shared helpers: the band centres, the smoothstep
 * edge weight of a span, the balanced range weights for a full and a narrow range, and the
 * balancing of signed weights. Each expected value is either listed or follows from the edge and
 * balancing rules traced in the comments below.
 */
#include "dsp/CrossoverNetwork.h"
#include "dsp/RangeFilters.h"
#include "dsp/ThirdOctave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int bands = wdsp::numThirdOctaveBands;

struct Totals
{
    double positive = 0.0;
    double negative = 0.0;
};

// Sorts by sign: positive entries add to positive and all others to negative, so zero entries add
// nothing to either.
Totals totalsOf (const double* weights)
{
    Totals t;
    for (int j = 0; j < bands; ++j)
        (weights[j] > 0.0 ? t.positive : t.negative) += std::abs (weights[j]);
    return t;
}
} // namespace

TEST (ThirdOctave, CentresRunFrom20HzInThirdsOfAnOctave)
{
    // The listed centres are rounded to two decimals, which is why the tolerance is 0.006 rather
    // than exact.
    const double listed[bands] = { 20,      25.2,    31.75,   40,      50.4,    63.5,     80,      100.79,
                                   126.99,  160,     201.59,  253.98,  320,     403.17,   507.97,  640,
                                   806.35,  1015.94, 1280,    1612.7,  2031.87, 2560,     3225.4,  4063.75,
                                   5120,    6450.8,  8127.49, 10240,   12901.59, 16254.99, 20480 };
    for (int i = 0; i < bands; ++i)
        EXPECT_NEAR (wdsp::thirdOctaveFrequency (i), listed[i], 0.006) << "band " << i;
    EXPECT_DOUBLE_EQ (wdsp::thirdOctaveFrequency (30), 20480.0);
}

TEST (ThirdOctave, SpanWeightIsASmoothstepInLogFrequencyAtEachEdge)
{
    const double fs = 48000.0;
    const double low = 200.0;
    const double high = 5000.0;
    struct Case
    {
        double f;
        double weight;
    };
    // For the t = 0.75 case, f = low x e^(1/12) gives 3 ln(f / low) + 0.5 = 0.75 and smoothstep
    // 0.5625 x 1.5; the high edge term is 1 because 5000 / f is well above 1.19.
    const Case cases[] = {
        { low, 0.5 },                          { high, 0.5 },
        { low * std::exp (-1.0 / 6.0), 0.0 },  { low * std::exp (1.0 / 6.0), 1.0 },
        { high * std::exp (1.0 / 6.0), 0.0 },  { high * std::exp (-1.0 / 6.0), 1.0 },
        { low * std::exp (1.0 / 12.0), 0.84375 }, // t = 0.75: 0.5625 x 1.5
        { 1000.0, 1.0 },                       { 100.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (wdsp::spanBandWeight (c.f, low, high, fs), c.weight, 1e-12) << "at " << c.f << " Hz";

    // Above 0.42 fs a band carries no weight, inside the span or not.
    EXPECT_EQ (wdsp::spanBandWeight (0.4201 * fs, 20.0, 1e6, fs), 0.0);
    // With the span 20 Hz to 1 MHz both edge terms are 1, so only the 0.42 fs cutoff decides the
    // weight.
    EXPECT_GT (wdsp::spanBandWeight (0.4199 * fs, 20.0, 1e6, fs), 0.99);
}

TEST (RangeWeights, FullRangeAt48kHz)
{
    double w[bands];
    wdsp::computeRangeWeights ({ 20.0, 20000.0 }, 48000.0, w);

    EXPECT_DOUBLE_EQ (w[0], 0.5); // exactly at the low edge
    for (int j = 2; j <= 28; j += 2)
        EXPECT_DOUBLE_EQ (w[j], 1.0) << "band " << j;
    for (int j = 1; j <= 29; j += 2)
        EXPECT_DOUBLE_EQ (w[j], -14.5 / 15.0) << "band " << j;
    EXPECT_EQ (w[30], 0.0); // 20480 Hz lies above 0.42 fs

    const auto t = totalsOf (w);
    EXPECT_NEAR (t.positive, t.negative, 1e-12);
}

TEST (RangeWeights, NarrowRangeIsBalancedAndZeroOutside)
{
    double w[bands];
    wdsp::computeRangeWeights ({ 500.0, 1000.0 }, 44100.0, w);
    const auto t = totalsOf (w);
    EXPECT_GT (t.positive, 0.0);
    EXPECT_NEAR (t.positive, t.negative, 1e-12);
    for (int j = 0; j < bands; ++j)
    {
        const double f = wdsp::thirdOctaveFrequency (j);
        // Outside edge x e^(∓1/6) the smoothstep is clamped to 0; inside, the sign follows the
        // band's parity.
        if (f < 500.0 * std::exp (-1.0 / 6.0) || f > 1000.0 * std::exp (1.0 / 6.0))
            EXPECT_EQ (w[j], 0.0) << "band " << j;
        else
            EXPECT_EQ (w[j] > 0.0, j % 2 == 0) << "band " << j;
    }
}

TEST (BandWeights, BalancingBringsTheLargerTotalDownAndLeavesOneSidedSetsAlone)
{
    struct Case
    {
        const char* name;
        std::vector<double> in;
        std::vector<double> out;
    };
    // "more positive" has totals 2 against 0.5, so the positives are scaled by 0.25. The one-sided
    // and all-zero cases come back unchanged because either total is 0.
    const Case cases[] = {
        { "more positive", { 1.0, -0.5, 1.0 }, { 0.25, -0.5, 0.25 } },
        { "more negative", { 0.5, -1.0, 0.0, -1.0 }, { 0.5, -0.25, 0.0, -0.25 } },
        { "equal", { 0.5, -0.25, 0.0, -0.25 }, { 0.5, -0.25, 0.0, -0.25 } },
        { "positive only", { 1.0, 0.0, 0.5 }, { 1.0, 0.0, 0.5 } },
        { "negative only", { 0.0, -0.7, 0.0, -0.1 }, { 0.0, -0.7, 0.0, -0.1 } },
        { "all zero", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts from zeros, so bands past a case's input stay 0 and are expected to be 0.
        double w[bands] = {};
        std::copy (c.in.begin(), c.in.end(), w);
        wdsp::balanceWeights (w);
        for (int j = 0; j < bands; ++j)
            EXPECT_DOUBLE_EQ (w[j], j < static_cast<int> (c.out.size()) ? c.out[static_cast<size_t> (j)] : 0.0)
                << "band " << j;
    }
}
