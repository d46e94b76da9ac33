#pragma once

#include <complex>
#include <vector>

namespace wdsp
{
// In-place radix-2 decimation-in-time FFT of complex doubles, unscaled in both
// directions: forward X[k] = sum x[n] exp(-j 2 pi k n / N), inverse
// x[n] = sum X[k] exp(+j 2 pi k n / N). A true inverse needs a further 1/N.
//
// prepare() allocates the tables; perform() allocates nothing, takes no lock
// and uses no trigonometry, so it may run on the audio thread.
class ComplexFFT
{
public:
    // Sets the transform length N, a power of two (a negative size counts as 0),
    // and rebuilds both tables. May be called again for another size.
    void prepare (int newSize);

    // Transforms size entries of data in place; sizes 0 and 1 leave them as
    // they are. A size that is not a power of two gives no meaningful result
    // but never touches memory outside its size entries.
    void perform (std::complex<double>* data, bool inverse) const noexcept;

    int size = 0;
    // For each position j, j with its lowest log2(N) bits reversed.
    std::vector<int> bitReverse;
    // Entry k = exp(-j 2 pi k / N), k = 0..N/2 - 1.
    std::vector<std::complex<double>> twiddles;
    // The twiddles each stage reads, stage after stage: for the stage of
    // length L = 2, 4, ..., N, twiddles[k N / L] for k = 0..L/2 - 1.
    std::vector<std::complex<double>> stageTwiddles;
};
} // namespace wdsp
