#pragma once

#include "dsp/SpreadEngine.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace tovin::bench
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerRun = 94; // about one second of audio

// Seven crossovers, two of the eight sections rotating, the others in phase:
// the whole split road.
inline void splitSevenWays (wdsp::SpreadEngine& e)
{
    e.splitEnabled = true;
    e.numCrossovers = 7;
    e.sectionInPhase[2] = false;
    e.sectionInPhase[5] = false;
}

// Each benchmark iteration runs about a second of 48 kHz noise through the
// engine in blocks of the given size (512 unless told): mono, or stereo with
// a correlation near 0.9. beforeBlock (b) may move controls before block b.
// Reports the real-time factor: seconds of audio per second of CPU.
template <typename BeforeBlock>
void measureRealtime (benchmark::State& state, wdsp::SpreadEngine& engine, bool monoInput, BeforeBlock&& beforeBlock,
                      int block = blockSize)
{
    std::mt19937 gen (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> left ((size_t) blockSize * blocksPerRun), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (gen);
        right[i] = monoInput ? left[i] : 0.7f * left[i] + 0.3f * dist (gen);
    }
    std::vector<float> outL (left.size()), outR (left.size());

    const int numBlocks = (int) left.size() / block;
    for (auto _ : state)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            beforeBlock (b);
            const size_t o = (size_t) b * (size_t) block;
            engine.process (&left[o], &right[o], &outL[o], &outR[o], block);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }

    const double samples = (double) state.iterations() * numBlocks * block;
    state.counters["realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}
} // namespace tovin::bench
