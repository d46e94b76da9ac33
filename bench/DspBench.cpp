#include "dsp/ComplexFFT.h"
#include "dsp/CrossoverNetwork.h"
#include "dsp/RangeFilters.h"
#include "dsp/ThirdOctave.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <vector>

namespace
{
// One forward transform of N points (N = 256 .. 65536). Each call starts from
// a fresh copy of the input (a copy of N values, small beside the transform):
// transforming the same buffer over and over would overflow it to infinities,
// whose NaN products take the slow path of complex multiplication.
void fftForward (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    wdsp::ComplexFFT fft;
    fft.prepare (n);
    std::vector<std::complex<double>> input (static_cast<size_t> (n));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = { static_cast<double> (i % 7) - 3.0, static_cast<double> (i % 5) - 2.0 };
    auto data = input;

    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), data.begin());
        fft.perform (data.data(), false);
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (fftForward)->RangeMultiplier (2)->Range (256, 65536);

// The redesign the engine runs on the audio thread while the smoothed
// crossovers and range move: a seven-crossover network, the range filters and
// the range weights.
void networkAndRangeDesign (benchmark::State& state)
{
    const double crossovers[] = { 80.0, 200.0, 500.0, 1200.0, 3000.0, 6000.0, 12000.0 };
    wdsp::CrossoverNetwork network;
    double weights[wdsp::numThirdOctaveBands];
    double low = 100.0;
    for (auto _ : state)
    {
        network.design (crossovers, 7, 48000.0);
        const wdsp::RangeFilters range ({ low, 8000.0 }, 48000.0);
        wdsp::computeRangeWeights ({ low, 8000.0 }, 48000.0, weights);
        benchmark::DoNotOptimize (network);
        benchmark::DoNotOptimize (range);
        benchmark::DoNotOptimize (weights);
        low = low < 200.0 ? low * 1.001 : 100.0;
    }
}
BENCHMARK (networkAndRangeDesign);
} // namespace
