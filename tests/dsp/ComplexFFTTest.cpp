/*
 * Tests ComplexFFT, an in-place, unscaled transform. prepare(n) must run before perform; it sets
 * size, an n-entry bit-reversal table and n/2 twiddles. Results are checked against a long-double
 * direct DFT, a forward-inverse round trip, single-bin exponentials and an impulse. Re-preparing
 * for a new size must rebuild the tables, and sizes 0, 1 and 2 are handled. An allocation guard
 * confirms that perform allocates nothing.
 */
#include "AllocationGuard.h"
#include "dsp/ComplexFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<double>;
// Pi in long double keeps the reference roots more accurate than the double transform being
// tested.
constexpr long double pi = 3.141592653589793238462643383279502884L;

// Real and imaginary parts are uniform in [-1, 1). The same seed always gives the same signal.
std::vector<Complex> randomSignal (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<Complex> x (static_cast<size_t> (n));
    for (auto& v : x)
        v = { dist (rng), dist (rng) };
    return x;
}

// Direct DFT in long double, sign -1 forward, +1 inverse, unscaled.
std::vector<Complex> naiveDft (const std::vector<Complex>& x, int sign)
{
    const size_t n = x.size();
    // e^(±i2πkt/n) repeats with period n in k·t, so n roots suffice. The inner loop indexes them
    // with (k·t) % n, which stays within size_t for the sizes tested.
    std::vector<std::complex<long double>> roots (n);
    for (size_t k = 0; k < n; ++k)
        roots[k] = std::polar (1.0L, sign * 2.0L * pi * static_cast<long double> (k) / static_cast<long double> (n));

    std::vector<Complex> out (n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<long double> sum = 0.0L;
        for (size_t t = 0; t < n; ++t)
            sum += std::complex<long double> (x[t]) * roots[(k * t) % n];
        out[k] = Complex (sum);
    }
    return out;
}

// Largest absolute complex difference. b must be at least as long as a.
double maxError (const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}
} // namespace

TEST (ComplexFFT, MatchesADirectDftBothWays)
{
    constexpr int n = 4096;
    wdsp::ComplexFFT fft;
    fft.prepare (n);
    const auto x = randomSignal (n, 17);
    // The inverse uses sign +1. Neither direction is scaled, so each is compared with the unscaled
    // direct DFT.
    for (const bool inverse : { false, true })
    {
        auto y = x;
        fft.perform (y.data(), inverse);
        // Bins reach about sqrt(N) = 64 in magnitude; the error stays near 1e-13.
        EXPECT_LT (maxError (y, naiveDft (x, inverse ? 1 : -1)), 1e-12) << (inverse ? "inverse" : "forward");
    }
}

TEST (ComplexFFT, ForwardThenInverseGivesNTimesTheInput)
{
    // The sizes are powers of two from 2 to 65536, each with its own transform object and seed.
    for (const int n : { 2, 8, 256, 65536 })
    {
        wdsp::ComplexFFT fft;
        fft.prepare (n);
        const auto x = randomSignal (n, static_cast<unsigned> (n));
        auto y = x;
        fft.perform (y.data(), false);
        fft.perform (y.data(), true);
        // An unscaled forward-then-inverse pass returns n·x, so dividing by n should recover x to
        // within 1e-14.
        for (auto& v : y)
            v /= n;
        EXPECT_LT (maxError (y, x), 1e-14) << "N = " << n;
    }
}

TEST (ComplexFFT, ComplexExponentialLandsInItsBin)
{
    constexpr int n = 64;
    wdsp::ComplexFFT fft;
    fft.prepare (n);
    for (const int m : { 0, 1, 5, 31, 32, 63 })
    {
        std::vector<Complex> x (n);
        for (int t = 0; t < n; ++t)
            x[static_cast<size_t> (t)] = std::polar (1.0, 2.0 * static_cast<double> (pi) * m * t / n);
        fft.perform (x.data(), false);
        for (int k = 0; k < n; ++k)
            EXPECT_LT (std::abs (x[static_cast<size_t> (k)] - Complex (k == m ? n : 0.0)), 1e-12)
                << "m = " << m << ", bin " << k;
    }
}

TEST (ComplexFFT, ImpulseGivesOnesEverywhere)
{
    constexpr int n = 1024;
    wdsp::ComplexFFT fft;
    fft.prepare (n);
    std::vector<Complex> x (n);
    // Every bin of a unit impulse is x[0] = 1, and the test requires exactly 1, not just close.
    x[0] = 1.0;
    fft.perform (x.data(), false);
    for (const auto& v : x)
        EXPECT_EQ (v, Complex (1.0));
}

TEST (ComplexFFT, PreparingForAnotherSizeRebuildsTheTables)
{
    wdsp::ComplexFFT fft;
    fft.prepare (4096);
    for (const int n : { 16, 512 })
    {
        // Preparing goes from 4096 down to 16 and then up to 512, so the tables must both shrink
        // and grow.
        fft.prepare (n);
        EXPECT_EQ (fft.size, n);
        EXPECT_EQ (fft.bitReverse.size(), static_cast<size_t> (n));
        EXPECT_EQ (fft.twiddles.size(), static_cast<size_t> (n / 2));
        // Reversing the bits of 1 over log2 n bits gives the top bit. For n = 16, 0001 becomes
        // 1000, which is 8.
        EXPECT_EQ (fft.bitReverse[1], n / 2);

        const auto x = randomSignal (n, 3);
        auto y = x;
        fft.perform (y.data(), false);
        EXPECT_LT (maxError (y, naiveDft (x, -1)), 1e-12) << "N = " << n;
    }
}

TEST (ComplexFFT, TinySizes)
{
    wdsp::ComplexFFT fft;

    // With n = 1 there is one table entry and no twiddles, and the value passes through unchanged.
    fft.prepare (1);
    EXPECT_EQ (fft.bitReverse, std::vector<int> { 0 });
    EXPECT_TRUE (fft.twiddles.empty());
    Complex one[] = { { 0.5, -2.0 } };
    fft.perform (one, false);
    EXPECT_EQ (one[0], Complex (0.5, -2.0));

    // A size-2 transform is a sum and a difference: (1+2i)+(3−i) = 4+i and (1+2i)−(3−i) = −2+3i.
    // Its only twiddle is 1, so forward and inverse agree.
    fft.prepare (2);
    for (const bool inverse : { false, true })
    {
        Complex two[] = { { 1.0, 2.0 }, { 3.0, -1.0 } };
        fft.perform (two, inverse);
        EXPECT_EQ (two[0], Complex (4.0, 1.0));
        EXPECT_EQ (two[1], Complex (-2.0, 3.0));
    }

    fft.prepare (0); // empty: nothing to do
    // After prepare(0), perform with a null buffer is expected to return without touching memory.
    fft.perform (nullptr, false);
    EXPECT_EQ (fft.size, 0);
}

TEST (ComplexFFT, PerformAllocatesNothing)
{
    wdsp::ComplexFFT fft;
    fft.prepare (8192);
    auto x = randomSignal (8192, 5);

    // The guard counts allocations only while it is in scope, which covers just the two perform
    // calls.
    tovin::test::ScopedAllocationGuard guard;
    fft.perform (x.data(), false);
    fft.perform (x.data(), true);
    EXPECT_EQ (guard.violations(), 0);
}
