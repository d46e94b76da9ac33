// Real-time factor of the width engine: seconds of 48 kHz stereo audio
// processed per second of CPU, in 512-sample blocks.
#include "dsp/SpreadEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerRun = 94; // about one second of audio

struct Setup
{
    bool inPhase;
    bool split;
    bool bypassed;
    bool listen;
};

void runEngine (benchmark::State& state, Setup setup)
{
    auto engine = std::make_unique<wdsp::SpreadEngine>();
    engine->width = 1.3f;
    engine->inPhase = setup.inPhase;
    engine->splitEnabled = setup.split;
    engine->bypassed = setup.bypassed;
    if (setup.split)
    {
        engine->numCrossovers = 7;
        engine->sectionInPhase[2] = false; // one rotating section: the full split road
        engine->sectionInPhase[5] = false;
        engine->listenIndex = setup.listen ? 3 : -1;
    }
    engine->prepare (rate);

    std::mt19937 gen (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> left ((size_t) blockSize * blocksPerRun), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (gen);
        right[i] = 0.7f * left[i] + 0.3f * dist (gen);
    }
    std::vector<float> outL (left.size()), outR (left.size());

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerRun; ++b)
        {
            const size_t o = (size_t) b * blockSize;
            engine->process (&left[o], &right[o], &outL[o], &outR[o], blockSize);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }

    const double samples = (double) state.iterations() * blockSize * blocksPerRun;
    state.counters["realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (runEngine, phaseRotationSingleBand, Setup { false, false, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, inPhaseSingleBand, Setup { true, false, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, split7CrossoversListening, Setup { true, true, false, true })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, bypassed, Setup { false, false, true, false })->Unit (benchmark::kMillisecond);
