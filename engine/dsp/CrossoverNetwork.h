#pragma once

#include "dsp/Biquad.h"
#include "dsp/ThirdOctave.h"

namespace wdsp
{
// The filter bank of split mode: up to seven crossovers and n + 1 sections.
//
// Edge 0 sits at fs/1600 and edge i (1..n) at frequencies[i - 1]. A signal is
// split by walking the edges upwards: at each edge the low-pass pair splits off
// the band below (the sub-band at edge 0, section i - 1 at edge i), the
// high-pass pair's output becomes the remainder, and everything already split
// off passes through the edge's all-pass. What is left above the last edge is
// section n. Entries above n keep older values and are never read.
//
// design() works in fixed-size storage only, so it may run on the audio thread.
class CrossoverNetwork
{
public:
    static constexpr int maxCrossovers = 7;
    static constexpr int maxEdges = maxCrossovers + 1;
    static constexpr int maxSections = maxCrossovers + 1;

    CrossoverNetwork() = default;

    // Designs for the first count (limited to 0..7) of the given frequencies,
    // in any order. The sorted crossovers are spaced at least a third of an
    // octave apart (the first a third of an octave above fs/1600) and kept low
    // enough that those above them still fit, a third of an octave apart, under
    // min(0.4 fs, 20000 / 2^(1/3)); where both bounds cannot hold, the upper one wins.
    void design (const double* crossoverFrequencies, int count, double newSampleRate);

    // Mixes the section weight rows with one gain per section
    // (0..numCrossovers) into 31 signed weights, then balances them so that
    // the positive and negative weights have equal sums.
    void mixBandWeights (const double* sectionGains, double* weights) const;

    double sampleRate = 48000.0;
    int numCrossovers = 0;
    double frequencies[maxCrossovers] {};
    Biquad lowPass[maxEdges];
    Biquad highPass[maxEdges];
    Biquad allPass[maxEdges];
    // Per section, the signed third-octave weights of the section's span
    // (20 Hz .. first crossover for section 0, last crossover .. 20 kHz for the top).
    double bandWeights[maxSections][numThirdOctaveBands] {};
};

// The running state of one signal through a CrossoverNetwork, per edge.
// Each pair is {first pass {s1, s2}, second pass {s1, s2}}. Edge 0 has no
// all-pass stage; its entry stays 0. With T a vector of doubles, the state of
// several signals that run through the network side by side.
template <typename T>
struct BasicCrossoverState
{
    T lowPassState[CrossoverNetwork::maxEdges][2][2] {};
    T highPassState[CrossoverNetwork::maxEdges][2][2] {};
    T allPassState[CrossoverNetwork::maxEdges][2] {};
};

using CrossoverState = BasicCrossoverState<double>;
} // namespace wdsp
