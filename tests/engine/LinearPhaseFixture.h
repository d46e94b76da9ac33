#pragma once

#include "ProcessorFixture.h"

#include <chrono>
#include <thread>

// Runs silent blocks through the processor (this thread is its audio thread)
// until the linear path plays at full gain with filters designed for it,
// waiting a millisecond between blocks while the worker designs. False when
// that has not happened within ten seconds.
inline bool settleLinearPhase (ZelTovinAudioProcessor& p, int blockSize = 512)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        silence.clear();
        processOnce (p, silence);
        const auto& path = p.engine.linearPath;
        if (p.engine.linearActive && p.engine.pathGain >= 1.0f && path.haveFilters && ! path.requestPending
            && (path.designer.exchangeState.load() & 4) == 0)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}
