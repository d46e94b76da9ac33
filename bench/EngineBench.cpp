// Real-time factor of the width engine: seconds of 48 kHz stereo audio
// processed per second of CPU, in 512-sample blocks, and in the small blocks
// some hosts use (1 and 16 samples): there the per-block work shows.
#include "EngineRun.h"

#include <memory>

namespace
{
// The four switches have no defaults, so every capture below names all four; a fifth value, where
// given, replaces the 512-sample block.
struct Setup
{
    bool inPhase;
    bool split;
    bool bypassed;
    bool listen;
    int block = tovin::bench::blockSize;
};

// Width 1.3 and the switches are set before prepare() at 48 kHz; the run then feeds correlated
// stereo noise (monoInput false) and moves nothing between blocks.
void runEngine (benchmark::State& state, Setup setup)
{
    auto engine = std::make_unique<wdsp::SpreadEngine>();
    engine->width = 1.3f;
    engine->inPhase = setup.inPhase;
    engine->bypassed = setup.bypassed;
    if (setup.split)
    {
        tovin::bench::splitSevenWays (*engine);
        // Listening to section 3 is set only on the split road; otherwise listenIndex keeps its
        // default.
        engine->listenIndex = setup.listen ? 3 : -1;
    }
    engine->prepare (tovin::bench::rate);

    // Blocks of 1 mean 48128 process() calls per iteration (512 × 94), and blocks of 16 mean 3008.
    tovin::bench::measureRealtime (state, *engine, false, [] (int) {}, setup.block);
}
} // namespace

BENCHMARK_CAPTURE (runEngine, phaseRotationSingleBand, Setup { false, false, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, inPhaseSingleBand, Setup { true, false, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, split7CrossoversListening, Setup { true, true, false, true })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, bypassed, Setup { false, false, true, false })->Unit (benchmark::kMillisecond);
// The same settings as the rows above, at 16 and 1 samples, so the gap to the 512-sample row is
// the per-block cost.
BENCHMARK_CAPTURE (runEngine, phaseRotationSingleBandBlocksOf16, Setup { false, false, false, false, 16 })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, phaseRotationSingleBandBlocksOf1, Setup { false, false, false, false, 1 })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, inPhaseSingleBandBlocksOf16, Setup { true, false, false, false, 16 })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, inPhaseSingleBandBlocksOf1, Setup { true, false, false, false, 1 })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, split7CrossoversListeningBlocksOf16, Setup { true, true, false, true, 16 })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (runEngine, split7CrossoversListeningBlocksOf1, Setup { true, true, false, true, 1 })->Unit (benchmark::kMillisecond);
