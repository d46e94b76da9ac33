/*
 * Implements an iterative radix-2 FFT: prepare builds a bit-reversal permutation and a run of
 * twiddles for each stage, then perform reorders the data and runs butterfly stages of doubling
 * length. prepare must run before perform, and perform only reads the tables, so one prepared
 * object can transform many buffers. The inverse conjugates the stored twiddles instead of keeping
 * a second table.
 */
#include "dsp/ComplexFFT.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <utility>

namespace wdsp
{
void ComplexFFT::prepare (int newSize)
{
    size = std::max (0, newSize);

    int bits = 0;
    // bits is the smallest count with 2^bits >= size; for size 8 it is 3, so j = 1 maps to 4.
    while ((1 << bits) < size)
        ++bits;

    bitReverse.assign (static_cast<size_t> (size), 0);
    for (int j = 0; j < size; ++j)
    {
        int reversed = 0;
        for (int k = 0; k < bits; ++k)
            if ((j >> k) & 1)
                reversed |= 1 << (bits - 1 - k);
        bitReverse[static_cast<size_t> (j)] = reversed;
    }

    twiddles.resize (static_cast<size_t> (size / 2));
    for (int k = 0; k < size / 2; ++k)
    {
        const double angle = -2.0 * pi * k / size;
        twiddles[static_cast<size_t> (k)] = { std::cos (angle), std::sin (angle) };
    }

    stageTwiddles.clear();
    for (int len = 2; len <= size; len *= 2)
        for (int k = 0; k < len / 2; ++k)
            stageTwiddles.push_back (twiddles[static_cast<size_t> (k * (size / len))]);
}

void ComplexFFT::perform (std::complex<double>* data, bool inverse) const noexcept
{
    const int n = size;
    const double conjugate = inverse ? -1.0 : 1.0;
    for (int i = 0; i < n; ++i)
    {
        const int j = bitReverse[static_cast<size_t> (i)];
        // i < j swaps each pair only once; j < n guards sizes that are not powers of two, whose
        // reversed indices can reach past n.
        if (i < j && j < n)
            std::swap (data[i], data[j]);
    }

    // Each stage reads its twiddles from a contiguous run of its own (the
    // same values as twiddles[k * N / len]), so that they stay in the cache.
    const std::complex<double>* stage = stageTwiddles.data();
    for (int len = 2; len <= n; len *= 2)
    {
        const int half = len / 2;
        for (int start = 0; start + len <= n; start += len)
        {
            for (int k = 0; k < half; ++k)
            {
                // Real arithmetic: std::complex's operator* adds a NaN
                // recovery path that the compiler cannot drop.
                const double wr = stage[k].real();
                // Negating the imaginary part turns exp(-j 2 pi k / len) into exp(+j 2 pi k / len)
                // for the inverse.
                const double wi = conjugate * stage[k].imag();
                auto& upper = data[start + k + half];
                auto& lower = data[start + k];
                const std::complex<double> t (wr * upper.real() - wi * upper.imag(),
                                              wr * upper.imag() + wi * upper.real());
                upper = lower - t;
                lower += t;
            }
        }
        // Skips this stage's len/2 twiddles to reach the next stage's run.
        stage += half;
    }
}
} // namespace wdsp
