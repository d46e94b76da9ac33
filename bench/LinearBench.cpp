// The linear-phase path: real-time factor (seconds of 48 kHz stereo audio per
// second of CPU, 512-sample blocks) in steady state and in the worst case,
// and the design worker's time for a nine-band set.
#include "EngineRun.h"

#include <chrono>
#include <memory>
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
