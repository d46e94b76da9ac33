#pragma once

#include "dsp/Biquad.h"
#include "dsp/CrossoverNetwork.h"
#include "dsp/DoublePair.h"
#include "dsp/Hilbert.h"
#include "dsp/RangeFilters.h"
#include "dsp/ThirdOctave.h"

namespace wdsp
{
// The recursive path's per-sample filters, run a chunk (up to 32 samples) at a
// time with four independent signals side by side ("lanes"): the Hilbert
// branches A and B of both channels, four of the decorrelator's bands, both
// branches of both channels through the crossover network.
//
// The same kernels are compiled three times, each in its own source: for
// AVX2 (a 256-bit register holds four lanes), for the x86-64 baseline SSE2
// (two 128-bit registers), and in portable C++ (every other processor; on
// x86-64 only when chosen). The widest variant the processor has is used.
// All compute every lane with the same operations in the same order and
// without fused multiply-adds, so on one machine they give the same results
// bit for bit, and the same as one signal at a time.
enum class LaneVariant
{
    sse2,
    avx2,
    generic
};

bool laneVariantSupported (LaneVariant variant);
LaneVariant activeLaneVariant();

// Chooses the variant for every engine (tests run each). Returns false and
// changes nothing when the processor lacks it.
bool selectLaneVariant (LaneVariant variant);

// Recursive state of one channel for the single-band rotation and the split.
struct RecursiveChannelState
{
    double hilbertA[hilbertStages][4] {}; // per stage {x1, x2, y1, y2}
    double hilbertB[hilbertStages][4] {};
    double delayA = 0.0; // branch A output of the previous sample
    double lowEdgeLowA[2][2] {};
    double lowEdgeHighA[2][2] {};
    double lowEdgeHighB[2][2] {};
    double highEdgeLowA[2][2] {};
    double highEdgeHighA[2][2] {};
    double highEdgeLowB[2][2] {};
    double belowLow[2][2] {};
    double belowHigh[2][2] {};
};

inline constexpr int maxLaneChunk = 32;

// Single-band rotation of both channels: the Hilbert pair, the range edges,
// then outL = cos x inside + (above + below) + sin x B and outR the same with
// -sin, cos and sin given per sample.
struct RotationChunk
{
    int count = 0; // 1..32
    const float* inL = nullptr;
    const float* inR = nullptr;
    const float* cosHalf = nullptr;
    const float* sinHalf = nullptr;
    RecursiveChannelState* channels = nullptr; // [2]
    const RangeFilters* range = nullptr;
    double* outL = nullptr;
    double* outR = nullptr;
};

// Both Hilbert branches of both channels through the crossover network,
// branch A weighted per band by sectionCos and branch B by sectionSin, which
// move by their steps before every sample.
struct SplitChunk
{
    int count = 0; // 1..32
    const float* inL = nullptr;
    const float* inR = nullptr;
    RecursiveChannelState* channels = nullptr; // [2]
    const CrossoverNetwork* network = nullptr;
    BasicCrossoverState<DoublePair>* splitA = nullptr; // lanes left and right
    BasicCrossoverState<DoublePair>* splitB = nullptr;
    double* sectionCos = nullptr; // [maxSections + 1]
    double* sectionSin = nullptr;
    const double* cosSteps = nullptr;
    const double* sinSteps = nullptr;
    double* outA[2] = {}; // left, right
    double* outB[2] = {};
};

// The third-octave decorrelator on one signal: every band's band-pass and
// first-order all-pass, minus the sum weighted by the band gains (which move
// by their steps before every sample), then the high-pass pair.
struct DecorrelatorChunk
{
    int count = 0; // 1..32
    const double* in = nullptr;
    double* out = nullptr;
    const double* b0 = nullptr; // the band-passes' coefficients, 31 each
    const double* b1 = nullptr;
    const double* b2 = nullptr;
    const double* a1 = nullptr;
    const double* a2 = nullptr;
    const double* allPass = nullptr;
    double* gains = nullptr; // 31
    const double* gainSteps = nullptr;
    double (*bandState)[numThirdOctaveBands] = nullptr; // [4]: s1, s2, previous band-pass, previous all-pass
    const Biquad* highPass = nullptr;
    double (*highPassState)[2][2] = nullptr;
};

// acc += x times h, complex values with interleaved real and imaginary parts
// (the linear path's convolution, one partition).
struct ComplexProductChunk
{
    int count = 0; // complex values
    const double* x = nullptr;
    const double* h = nullptr;
    double* acc = nullptr;
};

// Audio thread, real-time safe: run one chunk with the active variant.
void runLanes (const RotationChunk& chunk) noexcept;
void runLanes (const ComplexProductChunk& chunk) noexcept;
void runLanes (const SplitChunk& chunk) noexcept;
void runLanes (const DecorrelatorChunk& chunk) noexcept;
} // namespace wdsp
