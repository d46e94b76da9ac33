// The linear-phase path: real-time factor (seconds of 48 kHz stereo audio per
// second of CPU, 512-sample blocks) in steady state and in the worst case,
// and the design worker's time for a nine-band set.
#include "dsp/SpreadEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerRun = 94; // about one second of audio

// Seven crossovers, two of the eight sections rotating, the others in phase.
void splitSevenWays (wdsp::SpreadEngine& e)
{
    e.splitEnabled = true;
    e.numCrossovers = 7;
    e.sectionInPhase[2] = false;
    e.sectionInPhase[5] = false;
}

// Processes silence until the first filters play at full gain.
void settle (wdsp::SpreadEngine& e)
{
    std::vector<float> silence (blockSize), out (blockSize);
    while (! (e.linearActive && e.pathGain >= 1.0f && e.linearPath.haveFilters))
    {
        e.process (silence.data(), silence.data(), out.data(), out.data(), blockSize);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

enum class Load
{
    steady,       // mono input: the angles settle and the filters stay as mixed
    stereoInput,  // correlated stereo noise: the measured correlation, and with it the angle, moves a little every chunk
    worstCase     // split with seven crossovers and section widths changing every block: every partition remixes and crossfades
};

void runLinear (benchmark::State& state, int quality, Load load)
{
    const bool worstCase = load == Load::worstCase;
    auto engine = std::make_unique<wdsp::SpreadEngine>();
    engine->width = 1.3f;
    if (worstCase)
        splitSevenWays (*engine);
    engine->setLinearQuality (quality);
    engine->linearRequested = true;
    engine->prepare (rate);
    settle (*engine);

    std::mt19937 gen (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> left ((size_t) blockSize * blocksPerRun), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (gen);
        right[i] = load == Load::steady ? left[i] : 0.7f * left[i] + 0.3f * dist (gen);
    }
    std::vector<float> outL (left.size()), outR (left.size());

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerRun; ++b)
        {
            if (worstCase)
                for (auto& w : engine->sectionWidth)
                    w = b % 2 == 0 ? 1.1f : 1.9f;
            const size_t o = (size_t) b * blockSize;
            engine->process (&left[o], &right[o], &outL[o], &outR[o], blockSize);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }

    const double samples = (double) state.iterations() * blockSize * blocksPerRun;
    state.counters["realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

// One nine-band design (seven crossovers), as the worker runs it.
void designNineBands (benchmark::State& state, double sampleRate, int quality)
{
    auto engine = std::make_unique<wdsp::SpreadEngine>();
    splitSevenWays (*engine);
    engine->prepare (sampleRate);
    const auto layout = engine->makeLinearLayout();

    auto path = std::make_unique<wdsp::LinearPath>();
    path->prepare (sampleRate, quality);
    wdsp::LinearPath::Filters filters;
    for (auto _ : state)
    {
        path->designFilters (layout, filters);
        benchmark::DoNotOptimize (filters.bandSpectra[8].data());
    }
    state.counters["bands"] = layout.numBands;
}
} // namespace

BENCHMARK_CAPTURE (runLinear, lowSteady, 0, Load::steady)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runLinear, highSteady, 1, Load::steady)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runLinear, lowStereoInput, 0, Load::stereoInput)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runLinear, highStereoInput, 1, Load::stereoInput)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runLinear, lowWorstCase, 0, Load::worstCase)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runLinear, highWorstCase, 1, Load::worstCase)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designNineBands, low48k, 48000.0, 0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designNineBands, high48k, 48000.0, 1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designNineBands, low192k, 192000.0, 0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designNineBands, high192k, 192000.0, 1)->Unit (benchmark::kMillisecond);
