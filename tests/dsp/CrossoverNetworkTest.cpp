/*
 * Tests CrossoverNetwork. design sorts and spaces the requested crossovers, takes at most seven,
 * and builds low-pass, high-pass and all-pass sections for an extra lowest edge at fs/1600 and for
 * each crossover. It also fills bandWeights, one signed row of third-octave weights per section.
 * bandResponse rebuilds each band's path analytically, so the bands' sum can be checked to be an
 * all-pass. mixBandWeights is compared with spanBandWeight, computeRangeWeights and
 * balanceWeights.
 */
#include "dsp/Butterworth.h"
#include "dsp/CrossoverNetwork.h"
#include "dsp/RangeFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr int bands = wdsp::numThirdOctaveBands;

struct SpacingCase
{
    const char* name;
    std::vector<double> given;
    int count;
    double sampleRate;
    std::vector<double> expected;
};

// Response from the input to band m of the network's split (m = 0: below edge
// 0, m = k + 1: section k), each band through the all-passes of the edges above it.
std::complex<double> bandResponse (const wdsp::CrossoverNetwork& net, int m, double f)
{
    // The rate and crossover count come from the designed network, so the check follows whatever
    // design produced.
    const double fs = net.sampleRate;
    const int n = net.numCrossovers;
    auto squared = [&] (const wdsp::Biquad& b) {
        const auto h = b.response (f, fs);
        return h * h;
    };
    std::complex<double> h = 1.0;
    // Band m passes the squared high-passes of the edges below it. For n = 7, band 0 takes none
    // and band 8 takes all eight.
    for (int edge = 0; edge < std::min (m, n + 1); ++edge)
        h *= squared (net.highPass[edge]);
    // The top band, m = n + 1, has no low-pass edge above it.
    if (m <= n)
        h *= squared (net.lowPass[m]);
    // Edges above the band add only their all-pass, which keeps every band's phase aligned with
    // the others.
    for (int edge = m + 1; edge <= n; ++edge)
        h *= net.allPass[edge].response (f, fs);
    return h;
}
} // namespace

TEST (CrossoverNetwork, SpacingRule)
{
    const std::vector<double> defaults { 80, 200, 500, 1200, 3000, 6000, 12000 };
    // With r = 2^(1/3), the results are sorted and each is at least a third of an octave above the
    // one before. The first is at least a third above fs/1600 (48000/1600 × r = 37.80). The top is
    // capped at the lower of 20000/r and 0.4 fs (12800 at 32 kHz). The cap pushes lower values
    // down in thirds: 15874.01/r = 12599.21, and that /r = 10000. A count above seven keeps the
    // first seven given, and a count of zero or below gives none.
    const SpacingCase cases[] = {
        { "second pushed a third of an octave up", { 45, 40 }, 2, 48000.0, { 40, 50.3968 } },
        { "capped at 20000 / 2^(1/3)", { 16000 }, 1, 48000.0, { 15874.0105 } },
        { "capped at 0.4 fs", { 16000 }, 1, 32000.0, { 12800 } },
        { "ceiling pushes the lower ones down", { 12000, 14000, 16000 }, 3, 48000.0, { 10000, 12599.2105, 15874.0105 } },
        { "defaults unchanged", defaults, 7, 48000.0, defaults },
        { "near neighbours", { 100, 110 }, 2, 48000.0, { 100, 125.9921 } },
        { "first a third of an octave above fs/1600", { 20 }, 1, 48000.0, { 37.7976 } },
        { "any order", { 6000, 80, 12000, 500, 3000, 200, 1200 }, 7, 48000.0, defaults },
        { "count above 7 takes the first seven", { 80, 200, 500, 1200, 3000, 6000, 12000, 40, 45 }, 9, 48000.0, defaults },
        { "negative count", { 1000 }, -1, 48000.0, {} },
        { "count 0", { 1000 }, 0, 48000.0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        wdsp::CrossoverNetwork net;
        net.design (c.given.data(), c.count, c.sampleRate);
        EXPECT_EQ (net.sampleRate, c.sampleRate);
        // ASSERT stops the case before frequencies is read past the designed count.
        ASSERT_EQ (net.numCrossovers, static_cast<int> (c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (net.frequencies[i], c.expected[i], 5e-5) << "crossover " << i;
    }
}

TEST (CrossoverNetwork, DefaultConstructedHasNoCrossoversAndIdentitySections)
{
    const wdsp::CrossoverNetwork net;
    EXPECT_EQ (net.sampleRate, 48000.0);
    EXPECT_EQ (net.numCrossovers, 0);
    // Every edge slot up to maxEdges must hold an identity section, not only the ones in use.
    for (int e = 0; e < wdsp::CrossoverNetwork::maxEdges; ++e)
        for (const auto* b : { &net.lowPass[e], &net.highPass[e], &net.allPass[e] })
        {
            EXPECT_EQ (b->b0, 1.0);
            EXPECT_EQ (b->b1 + b->b2 + b->a1 + b->a2, 0.0);
        }
    for (const auto& row : net.bandWeights)
        for (const double w : row)
            EXPECT_EQ (w, 0.0);
}

TEST (CrossoverNetwork, EdgesSitAtTheLowestEdgeAndTheCrossovers)
{
    const double fs = 96000.0;
    const double given[] = { 300.0, 2000.0, 40000.0 }; // the last is limited to the top
    wdsp::CrossoverNetwork net;
    net.design (given, 3, fs);

    for (int edge = 0; edge <= net.numCrossovers; ++edge)
    {
        // Edge 0 sits at fs/1600, which is 60 Hz at 96 kHz. Edge k sits at crossover k − 1.
        const double fe = edge == 0 ? fs / 1600.0 : net.frequencies[edge - 1];
        SCOPED_TRACE (testing::Message() << "edge " << edge << " at " << fe << " Hz");
        const auto lp = wdsp::butterworthLowPass (fe, fs);
        const auto hp = wdsp::butterworthHighPass (fe, fs);
        const auto ap = wdsp::crossoverAllPass (fe, fs);
        for (const auto& [actual, expected] : { std::pair { net.lowPass[edge], lp }, std::pair { net.highPass[edge], hp },
                                                std::pair { net.allPass[edge], ap } })
        {
            // Exact equality requires the network's sections to be bit-identical to the
            // stand-alone designs at the same edge.
            EXPECT_EQ (actual.b0, expected.b0);
            EXPECT_EQ (actual.b1, expected.b1);
            EXPECT_EQ (actual.b2, expected.b2);
            EXPECT_EQ (actual.a1, expected.a1);
            EXPECT_EQ (actual.a2, expected.a2);
        }
    }
}

TEST (CrossoverNetwork, SplitWithEqualWeightsIsAnAllPass)
{
    for (const double fs : { 44100.0, 48000.0, 192000.0 })
    {
        const double given[] = { 80, 200, 500, 1200, 3000, 6000, 12000 };
        wdsp::CrossoverNetwork net;
        net.design (given, 7, fs);
        for (int i = 0; i <= 400; ++i)
        {
            // Sweeps log-spaced points from 1 Hz to 0.499 fs.
            const double f = std::pow (0.499 * fs, i / 400.0);
            std::complex<double> sum = 0.0;
            // Sums all numCrossovers + 2 bands: the one below edge 0 and one per section. Because
            // lp² + hp² = ap at each edge, the sum should have unit magnitude.
            for (int m = 0; m <= net.numCrossovers + 1; ++m)
                sum += bandResponse (net, m, f);
            EXPECT_NEAR (std::abs (sum), 1.0, 1e-9) << fs << " Hz rate, at " << f << " Hz";
        }
    }
}

TEST (CrossoverNetwork, SectionWeightsCoverEachSpanWithAlternatingSigns)
{
    const double given[] = { 80, 200, 500, 1200, 3000, 6000, 12000 };
    wdsp::CrossoverNetwork net;
    net.design (given, 7, 48000.0);

    // 80 Hz is the centre of band 6: half weight in both sections that meet there.
    EXPECT_DOUBLE_EQ (net.bandWeights[0][6], 0.5);
    EXPECT_DOUBLE_EQ (net.bandWeights[1][6], 0.5);
    EXPECT_DOUBLE_EQ (net.bandWeights[0][0], 0.5); // 20 Hz: section 0 starts there
    // Band 3 lies fully inside section 0's span, so it has full weight; it is negative because it
    // is odd.
    EXPECT_DOUBLE_EQ (net.bandWeights[0][3], -1.0);

    for (int s = 0; s <= net.numCrossovers; ++s)
    {
        // Section 0 starts at 20 Hz, the last section ends at 20000 Hz, and the sections between
        // run from one crossover to the next.
        const double low = s == 0 ? 20.0 : net.frequencies[s - 1];
        const double high = s < net.numCrossovers ? net.frequencies[s] : 20000.0;
        for (int j = 0; j < bands; ++j)
        {
            const double g = wdsp::spanBandWeight (wdsp::thirdOctaveFrequency (j), low, high, 48000.0);
            // Even bands take the span weight unchanged and odd bands take its negative, checked
            // exactly.
            EXPECT_EQ (net.bandWeights[s][j], j % 2 == 0 ? g : -g) << "section " << s << ", band " << j;
        }
    }
}

TEST (CrossoverNetwork, MixingOneFullSectionGivesTheRangeWeights)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        wdsp::CrossoverNetwork net;
        // Zero crossovers leave one section spanning 20 Hz to 20 kHz. A gain of 1 must then
        // reproduce computeRangeWeights for that range.
        net.design (nullptr, 0, fs);
        EXPECT_EQ (net.numCrossovers, 0);

        const double gains[] = { 1.0 };
        double mixed[bands];
        net.mixBandWeights (gains, mixed);
        double range[bands];
        wdsp::computeRangeWeights ({ 20.0, 20000.0 }, fs, range);
        for (int j = 0; j < bands; ++j)
            EXPECT_DOUBLE_EQ (mixed[j], range[j]) << fs << " Hz, band " << j;
    }
}

TEST (CrossoverNetwork, MixedWeightsFollowTheSectionGainsAndAreBalanced)
{
    const double given[] = { 500.0, 4000.0 };
    wdsp::CrossoverNetwork net;
    net.design (given, 2, 48000.0);

    // Only the middle section: its own row, balanced; the others silent.
    {
        const double gains[] = { 0.0, 0.8, 0.0 };
        double mixed[bands];
        net.mixBandWeights (gains, mixed);
        double expected[bands];
        // The expected result is row 1 scaled by 0.8 and then balanced, which is what one non-zero
        // gain should give.
        for (int j = 0; j < bands; ++j)
            expected[j] = 0.8 * net.bandWeights[1][j];
        wdsp::balanceWeights (expected);
        for (int j = 0; j < bands; ++j)
            EXPECT_DOUBLE_EQ (mixed[j], expected[j]) << "band " << j;
    }

    // A mix of sections, one of them negative, balances to equal totals.
    {
        const double gains[] = { 0.3, -0.6, 1.7 };
        double mixed[bands];
        net.mixBandWeights (gains, mixed);
        double positive = 0.0;
        double negative = 0.0;
        for (const double w : mixed)
            (w > 0.0 ? positive : negative) += std::abs (w);
        EXPECT_GT (positive, 0.0);
        EXPECT_NEAR (positive, negative, 1e-12);
    }

    // All gains zero: nothing to balance.
    {
        // With every gain zero, every output weight must be exactly zero.
        const double gains[] = { 0.0, 0.0, 0.0 };
        double mixed[bands];
        net.mixBandWeights (gains, mixed);
        for (const double w : mixed)
            EXPECT_EQ (w, 0.0);
    }
}
