// The linear-phase path: real-time factor (seconds of 48 kHz stereo audio per
// second of CPU, 512-sample blocks) in steady state and in the worst case, an
// offline bounce with and without automation, and the design worker's time
// for a nine-band set.
#include "EngineRun.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using tovin::bench::blockSize;
using tovin::bench::rate;
using tovin::bench::splitSevenWays;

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

    tovin::bench::measureRealtime (state, *engine, load == Load::steady, [&] (int block) {
        if (worstCase)
            for (auto& w : engine->sectionWidth)
                w = block % 2 == 0 ? 1.1f : 1.9f;
    });
}

// An offline bounce: split with three crossovers, 2 s of correlated stereo
// noise in 512-sample blocks. Automated, crossover 1 glides from 400 to
// 800 Hz with a new value every block, so the layout moves all the time.
// Offline the render waits for designs, so the real-time factor here is
// seconds of audio per second of wall-clock time.
void bounce (benchmark::State& state, int quality, bool automated)
{
    constexpr int numBlocks = (int) (2.0 * rate) / blockSize;
    auto engine = std::make_unique<wdsp::SpreadEngine>();
    engine->splitEnabled = true;
    engine->numCrossovers = 3;
    const float others[] = { 2000.0f, 6000.0f };
    engine->crossoverFreqs[0] = 400.0f;
    engine->crossoverFreqs[1] = others[0];
    engine->crossoverFreqs[2] = others[1];
    engine->renderingOffline = true;
    engine->setLinearQuality (quality);
    engine->linearRequested = true;
    engine->prepare (rate);

    std::mt19937 gen (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> left ((size_t) (numBlocks * blockSize)), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (gen);
        right[i] = 0.7f * left[i] + 0.3f * dist (gen);
    }
    std::vector<float> outL (left.size()), outR (left.size());

    double wallSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < numBlocks; ++b)
        {
            if (automated)
                engine->crossoverFreqs[0] = 400.0f * std::pow (2.0f, (float) b / (float) (numBlocks - 1));
            const size_t o = (size_t) b * blockSize;
            engine->process (&left[o], &right[o], &outL[o], &outR[o], blockSize);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
        wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    const double audioSeconds = (double) state.iterations() * numBlocks * blockSize / rate;
    state.counters["realtime"] = audioSeconds / wallSeconds;
}

// One whole nine-band design (seven crossovers) on one thread, as the worker runs it in real time.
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
        filters.designRate = 0.0; // a set from no earlier design: every band is designed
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
BENCHMARK_CAPTURE (bounce, lowOffline, 0, false)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (bounce, lowOfflineAutomated, 0, true)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (bounce, highOffline, 1, false)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (bounce, highOfflineAutomated, 1, true)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (designNineBands, low48k, 48000.0, 0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designNineBands, high48k, 48000.0, 1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designNineBands, low192k, 192000.0, 0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designNineBands, high192k, 192000.0, 1)->Unit (benchmark::kMillisecond);
