#pragma once

#include "dsp/LinearPath.h"

#include <array>
#include <atomic>

namespace wdsp
{
// The width engine. The processor writes the control atomics before every
// block and calls process() on the audio thread; the meters are published
// after every block and read by the editor.
class SpreadEngine
{
public:
    static constexpr int maxCrossovers = 7;
    static constexpr int maxSections = 8;
    static constexpr int chunkSize = 32;

    SpreadEngine();
    SpreadEngine (const SpreadEngine&) = delete;
    SpreadEngine& operator= (const SpreadEngine&) = delete;

    // Host thread (or the audio thread between blocks).
    void prepare (double newSampleRate);
    void reset();

    // Audio thread. Works in place when the input and output pointers are equal.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples);

    // Stores the quality and, when the linear path was prepared, prepares it
    // again for the new quality (the recursive path takes over meanwhile).
    void setLinearQuality (int quality);

    double sampleRate = 48000.0;
    LinearPath linearPath;

    // Linear-phase state shared with the processor.
    std::atomic<bool> linearRequested { false };
    std::atomic<bool> linearReady { false };
    std::atomic<int> linearQuality { 0 };
    bool linearActive = false;
    float pathGain = 1.0f;

    // Controls, written by the processor.
    std::atomic<float> width { 1.0f }; // degrees / 90, 0..2
    std::atomic<float> rangeLow { 20.0f };
    std::atomic<float> rangeHigh { 20000.0f };
    std::atomic<bool> bypassed { false };
    std::atomic<bool> inPhase { true };
    std::atomic<bool> splitEnabled { false };
    std::atomic<int> numCrossovers { 0 };
    std::atomic<int> listenIndex { -1 };

    // Meters, written after every block.
    std::atomic<float> outputCorrelation { 1.0f };
    std::atomic<float> inputCorrelation { 1.0f };
    std::atomic<float> currentAngle { 0.0f };

    std::array<std::atomic<float>, maxCrossovers> crossoverFreqs;
    std::array<std::atomic<float>, maxSections> sectionWidth;
    std::array<std::atomic<float>, maxSections> sectionAngles;
    std::array<std::atomic<bool>, maxSections> sectionOn;
    std::array<std::atomic<bool>, maxSections> sectionInPhase;

private:
    void publishMeters();

    float smoothedAngle = 0.0f;
};
} // namespace wdsp
