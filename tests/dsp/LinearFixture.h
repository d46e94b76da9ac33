#pragma once

#include "dsp/SpreadEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tovin::test
{
// Prepares the engine with the linear path requested, as the processor does
// when linear phase is on at preparation.
inline void prepareLinear (wdsp::SpreadEngine& e, double fs, int quality)
{
    e.setLinearQuality (quality);
    e.linearRequested = true;
    e.prepare (fs);
}

// True when the path plays the filters of the request it last posted.
inline bool playsCurrentDesign (const wdsp::SpreadEngine& e)
{
    const auto& path = e.linearPath;
    const auto& front = path.designer.slots[path.designer.frontIndex];
    return path.haveFilters && ! path.requestPending && (path.designer.exchangeState.load() & 4) == 0
           && wdsp::LinearPath::sameRequest (front.layout, path.postedLayout);
}

// Runs blocks of silence (the engine's audio thread is this thread) until
// the linear path plays its current design at full gain. The worker designs
// meanwhile; between blocks this waits a millisecond so that little audio
// passes. Fails the test after ten seconds.
inline void settleLinear (wdsp::SpreadEngine& e, int block = 256)
{
    std::vector<float> silence ((size_t) block), outL ((size_t) block), outR ((size_t) block);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        e.process (silence.data(), silence.data(), outL.data(), outR.data(), block);
        if (e.linearActive && e.pathGain >= 1.0f && playsCurrentDesign (e))
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    FAIL() << "the linear path did not settle";
}
} // namespace tovin::test
