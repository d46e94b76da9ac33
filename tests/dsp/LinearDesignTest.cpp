/*
 * Checks the filter sets that the linear path designs. Each test prepares a path at a rate and
 * quality and designs a set for a band layout, in most cases the nine-band split. It then rebuilds
 * the time-domain taps from the partitioned spectra with an inverse transform and measures them
 * directly or through their frequency response. Together the tests pin down the tap count and
 * centre, band complementarity, symmetry, quadrature phase, magnitudes, decorrelators and edge
 * cases.
 */
#include "dsp/Decorrelator.h"
#include "dsp/Hilbert.h"
#include "dsp/LinearPath.h"
#include "dsp/Butterworth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
using wdsp::LinearPath;
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// A failed prepare is recorded as a non-fatal failure, and the path is still returned, so the
// calling test goes on.
std::unique_ptr<LinearPath> preparedPath (double fs, int quality)
{
    auto path = std::make_unique<LinearPath>();
    EXPECT_TRUE (path->prepare (fs, quality));
    return path;
}

// The taps behind a partitioned spectrum: each partition's inverse transform.
std::vector<double> tapsOf (const LinearPath& path, const LinearPath::Spectrum& spectra)
{
    // Each partition stores the p + 1 bins from DC to Nyquist of a real 2p-point frame. At p = 128
    // that is 129 bins per partition, so partition 3 starts at bin 387.
    const int p = path.partitionSize;
    wdsp::ComplexFFT fft;
    fft.prepare (2 * p);
    std::vector<double> taps;
    // The frame is reused across partitions. Each pass overwrites all 2p entries: bins 0..p
    // directly, and p+1..2p-1 through the mirror below.
    std::vector<Complex> frame ((size_t) (2 * p));
    for (int part = 0; part < path.numPartitions; ++part)
    {
        const Complex* bins = spectra.data() + (size_t) (part * (p + 1));
        for (int k = 0; k <= p; ++k)
            frame[(size_t) k] = bins[k];
        for (int k = 1; k < p; ++k)
            frame[(size_t) (2 * p - k)] = std::conj (bins[k]);
        fft.perform (frame.data(), true);
        // Only the first p outputs of each frame become taps, scaled by 1/(2p). So the returned
        // vector has numPartitions * p entries.
        for (int m = 0; m < p; ++m)
            taps.push_back (frame[(size_t) m].real() / (2 * p));
    }
    return taps;
}

// Evaluates the taps' transform at f, with phase measured from tap 0. A filter centred at
// halfLength therefore carries the linear phase -2*pi*f*halfLength/fs.
Complex responseAt (const std::vector<double>& taps, double f, double fs)
{
    Complex sum;
    for (size_t n = 0; n < taps.size(); ++n)
        sum += taps[n] * std::polar (1.0, -2.0 * pi * f * (double) n / fs);
    return sum;
}

// A split of nine bands as the engine asks for it at 48 kHz: edge 0 at
// fs / 1600, then seven crossovers.
LinearPath::Layout splitLayout (double fs)
{
    LinearPath::Layout layout;
    // Edge 0 follows the rate: 30 Hz at 48 kHz, 60 Hz at 96 kHz and 120 Hz at 192 kHz. The
    // crossovers stay fixed.
    const double edges[] = { fs / 1600.0, 80.0, 200.0, 500.0, 1200.0, 3000.0, 6000.0, 12000.0 };
    layout.numBands = 9;
    for (int i = 0; i < 8; ++i)
        layout.edges[i] = edges[i];
    // Bands 1 to 8 get decorrelator weights over their own span, and the top band reaches up to 20
    // kHz. Band 0's weights are left as constructed.
    for (int b = 1; b < 9; ++b)
        wdsp::writeSpanWeights (edges[b - 1], b < 8 ? edges[b] : 20000.0, fs, layout.weights[b]);
    return layout;
}

struct RateCase
{
    double fs;
    int quality;
};
// Three rates at quality 0, plus 48 kHz at quality 1, which has four times the partitions.
constexpr RateCase rateCases[] = { { 48000.0, 0 }, { 48000.0, 1 }, { 96000.0, 0 }, { 192000.0, 0 } };
} // namespace

TEST (LinearDesign, BesselI0MatchesItsSeries)
{
    // I0(0) is exactly 1, and I0(8) is about 427.5641.
    EXPECT_DOUBLE_EQ (wdsp::besselI0 (0.0), 1.0);
    EXPECT_NEAR (wdsp::besselI0 (8.0), 427.5641, 1e-4);
}

// With a single band the filter passes everything. What remains is a pure delay of halfLength
// samples: one unit tap and zeros elsewhere, to 1e-12.
TEST (LinearDesign, OneBandIsTheUnitImpulseAtTheCentreTap)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, quality " << c.quality);
        auto path = preparedPath (c.fs, c.quality);
        LinearPath::Layout layout;
        layout.numBands = 1;
        LinearPath::Filters filters;
        path->designFilters (layout, filters);

        ASSERT_EQ (filters.bandSpectra[0].size(), (size_t) (path->numPartitions * (path->partitionSize + 1)));
        const auto taps = tapsOf (*path, filters.bandSpectra[0]);
        for (size_t n = 0; n < taps.size(); ++n)
            ASSERT_NEAR (taps[n], n == (size_t) path->halfLength ? 1.0 : 0.0, 1e-12) << "tap " << n;
    }
}

TEST (LinearDesign, SpectraHoldEveryPartitionWithTheLastOnePadded)
{
    // At 48 kHz the partition is 128 samples, so each spectrum holds 129 bins per partition: 16
    // partitions at quality 0 and 64 at quality 1.
    for (const auto& [quality, bins] : { std::pair { 0, 16 * 129 }, std::pair { 1, 64 * 129 } })
    {
        auto path = preparedPath (48000.0, quality);
        LinearPath::Filters filters;
        path->designFilters (splitLayout (48000.0), filters);
        for (const auto* family : { filters.bandSpectra, filters.quadratureSpectra, filters.decorrEvenSpectra,
                                    filters.decorrOddSpectra })
            for (int b = 0; b < 9; ++b)
                ASSERT_EQ (family[b].size(), (size_t) bins);

        const auto taps = tapsOf (*path, filters.bandSpectra[4]);
        // 16 * 128 = 2048 taps against a filter length of 2 * 1023 + 1 = 2047. At quality 1 it is
        // 64 * 128 = 8192 against 8191, so exactly one padding tap is left.
        ASSERT_EQ (taps.size(), (size_t) path->firLength + 1);
        EXPECT_NEAR (taps.back(), 0.0, 1e-16) << "one tap more than the filter: the last one is padding";
    }
}

TEST (LinearDesign, BandFiltersAddUpToTheImpulseAtTheCentre)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, quality " << c.quality);
        auto path = preparedPath (c.fs, c.quality);
        LinearPath::Filters filters;
        path->designFilters (splitLayout (c.fs), filters);

        // Sized from band 0's taps. All bands of one preparation have the same count.
        std::vector<double> sum (tapsOf (*path, filters.bandSpectra[0]).size());
        for (int b = 0; b < 9; ++b)
        {
            const auto taps = tapsOf (*path, filters.bandSpectra[b]);
            for (size_t n = 0; n < sum.size(); ++n)
                sum[n] += taps[n];
        }
        // The bands split the signal without loss only if their taps add up to the bare
        // centre-delayed impulse.
        for (size_t n = 0; n < sum.size(); ++n)
            ASSERT_NEAR (sum[n], n == (size_t) path->halfLength ? 1.0 : 0.0, 1e-12) << "tap " << n;
    }
}

// The remix and the convolution skip the decorrelators' leading partitions.
TEST (LinearDesign, DecorrelatorSpectraAreExactlyZeroBeforeTheCentrePartition)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, quality " << c.quality);
        auto path = preparedPath (c.fs, c.quality);
        LinearPath::Filters filters;
        path->designFilters (splitLayout (c.fs), filters);

        const auto zeroBins = (size_t) (path->firstMidPartition() * (path->partitionSize + 1));
        // There must be at least one leading partition to skip, otherwise the check below would
        // test nothing.
        ASSERT_GT (zeroBins, 0u);
        for (const auto* family : { filters.decorrEvenSpectra, filters.decorrOddSpectra })
            for (int b = 1; b < 9; ++b)
                for (size_t k = 0; k < zeroBins; ++k)
                    ASSERT_EQ (family[b][k], Complex {}) << "band " << b << ", bin " << k;
    }
}

TEST (LinearDesign, BandFiltersAreSymmetricAndQuadratureFiltersAntisymmetric)
{
    auto path = preparedPath (48000.0, 0);
    LinearPath::Filters filters;
    path->designFilters (splitLayout (48000.0), filters);
    // m is the centre tap. Indices run from 0 to 2m, and one padding tap lies beyond 2m.
    const auto m = (size_t) path->halfLength;

    for (int b = 0; b < 9; ++b)
    {
        SCOPED_TRACE (testing::Message() << "band " << b);
        const auto band = tapsOf (*path, filters.bandSpectra[b]);
        const auto quadrature = tapsOf (*path, filters.quadratureSpectra[b]);
        // Antisymmetry forces the centre tap of the quadrature filter to zero.
        EXPECT_NEAR (quadrature[m], 0.0, 1e-15);
        for (size_t i = 1; i <= m; ++i)
        {
            ASSERT_NEAR (band[m + i], band[m - i], 1e-14) << i;
            ASSERT_NEAR (quadrature[m + i], -quadrature[m - i], 1e-14) << i;
        }
    }
}

// Quadrature over band is +90 degrees wherever the band passes, as the
// recursive pair's branch B over branch A is.
TEST (LinearDesign, QuadratureTurnsExactlyAsTheRecursivePair)
{
    for (const double fs : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << fs << " Hz");
        auto path = preparedPath (fs, 0);
        LinearPath::Filters filters;
        path->designFilters (splitLayout (fs), filters);
        // The recursive allpass pair's phase difference at 1 kHz sits within 0.02 rad of +90
        // degrees. The FIR must hit +90 degrees to 1e-9.
        const double recursive = std::arg (wdsp::hilbertBranchBResponse (1000.0, fs) / wdsp::hilbertBranchAResponse (1000.0, fs));
        EXPECT_NEAR (recursive, pi / 2, 0.02);

        for (int b = 1; b < 9; ++b)
        {
            const auto band = tapsOf (*path, filters.bandSpectra[b]);
            const auto quadrature = tapsOf (*path, filters.quadratureSpectra[b]);
            // Frequencies rise by a factor of 1.25 from 25 Hz and stay below 0.45 fs.
            for (double f = 25.0; f < 0.45 * fs; f *= 1.25)
            {
                const Complex h = responseAt (band, f, fs);
                // Where the band barely passes, the ratio's phase means nothing, so those
                // frequencies are skipped.
                if (std::abs (h) < 0.1)
                    continue;
                EXPECT_NEAR (std::arg (responseAt (quadrature, f, fs) / h), pi / 2, 1e-9) << "band " << b << ", " << f << " Hz";
            }
        }
    }
}

// The window smears the Linkwitz-Riley magnitude over its main lobe: the FIR
// stays within what the target takes inside that lobe, plus the window's
// ripple. Near Nyquist the target is the analog split, not the digital one.
TEST (LinearDesign, MagnitudesFollowTheAnalogLinkwitzRileySplit)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, quality " << c.quality);
        auto path = preparedPath (c.fs, c.quality);
        const auto layout = splitLayout (c.fs);
        LinearPath::Filters filters;
        path->designFilters (layout, filters);
        // At 48 kHz and quality 0 (firLength 2047) the lobe is about 2.736 * 48000 / 2047, roughly
        // 64 Hz. Longer filters narrow it.
        const double lobe = std::sqrt (1.0 + (8.0 / pi) * (8.0 / pi)) * c.fs / path->firLength;

        for (int b = 0; b < 9; ++b)
        {
            const auto taps = tapsOf (*path, filters.bandSpectra[b]);
            for (double f = 10.0; f < 0.5 * c.fs; f *= 1.1)
            {
                const double target = LinearPath::bandMagnitude (layout, b, f);
                double low = target, high = target;
                // Seventeen target samples span f - lobe to f + lobe, clamped at 0 Hz. The
                // measured magnitude must lie between their minimum and maximum, give or take
                // 2e-3.
                for (int i = -8; i <= 8; ++i)
                {
                    const double v = LinearPath::bandMagnitude (layout, b, std::max (0.0, f + lobe * i / 8.0));
                    low = std::min (low, v);
                    high = std::max (high, v);
                }
                const double magnitude = std::abs (responseAt (taps, f, c.fs));
                EXPECT_GE (magnitude, low - 2e-3) << "band " << b << ", " << f << " Hz";
                EXPECT_LE (magnitude, high + 2e-3) << "band " << b << ", " << f << " Hz";
            }
        }
    }
}

TEST (LinearDesign, BandMagnitudesAddUpToOneWithBandZeroAloneAtDc)
{
    const auto layout = splitLayout (48000.0);
    // These frequencies cover DC, points just below a crossover and just below Nyquist at 48 kHz.
    for (const double f : { 0.0, 20.0, 79.0, 1000.0, 12000.0, 23999.0 })
    {
        double sum = 0.0;
        for (int b = 0; b < 9; ++b)
            sum += LinearPath::bandMagnitude (layout, b, f);
        EXPECT_NEAR (sum, 1.0, 1e-14) << f << " Hz";
    }
    // Exact at DC: band 0 takes everything and every other band nothing, as band 4 shows.
    EXPECT_EQ (LinearPath::bandMagnitude (layout, 0, 0.0), 1.0);
    EXPECT_EQ (LinearPath::bandMagnitude (layout, 4, 0.0), 0.0);
}

// The decorrelating FIRs are the recursive decorrelator's response, delayed
// to the centre tap; away from the lowest bands the taper cuts nothing that matters.
TEST (LinearDesign, DecorrelatorsFollowTheRecursiveDecorrelator)
{
    const double fs = 48000.0;
    // Quality 1 gives halfLength 4095, a long enough filter for the 1e-3 match from 400 Hz up.
    auto path = preparedPath (fs, 1);
    LinearPath::Layout layout;
    layout.numBands = 2;
    layout.edges[0] = 30.0;
    layout.highPassHz = 300.0;
    // Only band 1 has weights. Its span of 500 Hz to 8 kHz lies above the 300 Hz high-pass.
    wdsp::writeSpanWeights (500.0, 8000.0, fs, layout.weights[1]);
    LinearPath::Filters filters;
    path->designFilters (layout, filters);

    const auto highPass = wdsp::butterworthHighPass (layout.highPassHz, fs);
    for (int parity = 0; parity < 2; ++parity)
    {
        const auto taps = tapsOf (*path, parity == 0 ? filters.decorrEvenSpectra[1] : filters.decorrOddSpectra[1]);
        for (double f = 400.0; f < 12000.0; f *= 1.07)
        {
            // Expected response: the recursive decorrelator for this parity and high-pass, times
            // the delay of halfLength samples.
            const Complex expected = wdsp::decorrelatorResponse (f, fs, layout.weights[1], parity, highPass)
                                     * std::polar (1.0, -2.0 * pi * f * path->halfLength / fs);
            EXPECT_LT (std::abs (responseAt (taps, f, fs) - expected), 1e-3) << "parity " << parity << ", " << f << " Hz";
        }
    }
}

TEST (LinearDesign, ZeroWeightsGiveSilentDecorrelatorsAndNoBandsTouchNoSpectra)
{
    auto path = preparedPath (48000.0, 0);
    LinearPath::Filters filters;
    LinearPath::Layout twoBands;
    twoBands.numBands = 2;
    twoBands.edges[0] = 500.0;
    // Nothing sets the weights here. The design must then leave band 1's even and band 0's odd
    // decorrelator spectra all zero.
    path->designFilters (twoBands, filters);
    for (const auto& bin : filters.decorrEvenSpectra[1])
        ASSERT_EQ (bin, Complex {});
    for (const auto& bin : filters.decorrOddSpectra[0])
        ASSERT_EQ (bin, Complex {});

    // A layout with its band count left as constructed leaves the spectra exactly as given, here
    // three bins of 7. The layout is still stored in the set, so its high-pass of 99 Hz reads
    // back.
    LinearPath::Filters untouched;
    untouched.bandSpectra[0].assign (3, Complex { 7.0, 0.0 });
    LinearPath::Layout none;
    none.highPassHz = 99.0;
    path->designFilters (none, untouched);
    EXPECT_EQ (untouched.layout.highPassHz, 99.0);
    EXPECT_EQ (untouched.bandSpectra[0], LinearPath::Spectrum (3, Complex { 7.0, 0.0 }));
}

TEST (LinearDesign, FlippingTheQuadratureSignNegatesOnlyTheQuadratureSpectra)
{
    auto path = preparedPath (48000.0, 0);
    const auto layout = splitLayout (48000.0);
    LinearPath::Filters first, flipped;
    path->designFilters (layout, first);
    // Only the sign changes between the two designs. Layout and preparation are the same.
    path->quadratureSign = -path->quadratureSign;
    path->designFilters (layout, flipped);

    // Largest distance between a and sign * b over a's bins. Both spectra come from one
    // preparation and have equal sizes.
    const auto largestDifference = [] (const LinearPath::Spectrum& a, const LinearPath::Spectrum& b, double sign)
    {
        double worst = 0.0;
        for (size_t k = 0; k < a.size(); ++k)
            worst = std::max (worst, std::abs (a[k] - sign * b[k]));
        return worst;
    };
    for (int b = 0; b < 9; ++b)
    {
        EXPECT_LT (largestDifference (first.bandSpectra[b], flipped.bandSpectra[b], 1.0), 1e-14);
        EXPECT_LT (largestDifference (first.decorrEvenSpectra[b], flipped.decorrEvenSpectra[b], 1.0), 1e-14);
        EXPECT_LT (largestDifference (first.decorrOddSpectra[b], flipped.decorrOddSpectra[b], 1.0), 1e-14);
        EXPECT_LT (largestDifference (first.quadratureSpectra[b], flipped.quadratureSpectra[b], -1.0), 1e-14);
        // The spectra must also differ when compared without the sign. Otherwise zero spectra
        // would pass the check above trivially.
        EXPECT_GT (largestDifference (first.quadratureSpectra[b], flipped.quadratureSpectra[b], 1.0), 0.1);
    }
}
