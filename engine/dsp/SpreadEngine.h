#pragma once

#include "dsp/Biquad.h"
#include "dsp/CrossoverNetwork.h"
#include "dsp/DoublePair.h"
#include "dsp/DspMath.h"
#include "dsp/Hilbert.h"
#include "dsp/LaneKernels.h"
#include "dsp/LinearPath.h"
#include "dsp/RangeFilters.h"
#include "dsp/ThirdOctave.h"

#include <array>
#include <atomic>

namespace wdsp
{
// The width engine. The processor writes the control atomics before every
// block and calls process() on the audio thread; the meters are published
// after every block and read by the editor. Angles are radians, frequencies Hz.
class SpreadEngine
{
public:
    static constexpr int maxCrossovers = CrossoverNetwork::maxCrossovers;
    static constexpr int maxSections = CrossoverNetwork::maxSections;
    static constexpr int chunkSize = 32;
    static constexpr int numBands = numThirdOctaveBands;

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

    // Prepares the linear path for the current rate and quality. linearReady
    // is false meanwhile and stays false when the preparation fails, so the
    // recursive path keeps playing. Never while a chunk runs the linear path.
    void prepareLinearPath();

    // Audio thread: the linear path's design request for the current state.
    LinearPath::Layout makeLinearLayout() const;

    // Audio thread: per-band gains of a designed set under the current angles.
    LinearPath::MixGains linearMixGains (const LinearPath::Filters& filters) const;

    // Rotation angle that brings a signal of the given correlation down to
    // cos(90 x width degrees), within the 150 / 170 degree caps; 0 when the
    // input is already as wide (or uncorrelated, or out of phase).
    static double targetAngle (double width, double correlation, bool inPhase);

    // 0 global rotation, 1 global in phase, 2 split in phase only, 3 split with rotation.
    int computeMode() const;

    double sampleRate = 48000.0;
    LinearPath linearPath;

    std::atomic<bool> linearRequested { false };
    std::atomic<bool> linearReady { false };
    std::atomic<int> linearQuality { 0 };
    // The host renders offline: the linear path may wait (bounded) for its
    // designs, so that the render does not depend on the machine's speed.
    std::atomic<bool> renderingOffline { false };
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

    std::array<std::atomic<float>, maxCrossovers> crossoverFreqs {};
    std::array<std::atomic<float>, maxSections> sectionWidth {};
    std::array<std::atomic<float>, maxSections> sectionAngles {};
    std::array<std::atomic<bool>, maxSections> sectionOn {};
    std::array<std::atomic<bool>, maxSections> sectionInPhase {};

    // Recursive state of one channel.
    using ChannelState = RecursiveChannelState;

private:
    // A section's coefficients copied into both lanes, so that running a
    // left/right pair through it needs no per-sample broadcasts (SSE2 has no
    // broadcast load).
    struct PairBiquad
    {
        DoublePair b0 { 1.0, 1.0 }, b1 {}, b2 {}, a1 {}, a2 {};

        PairBiquad() = default;
        explicit PairBiquad (const Biquad& s)
            : b0 { s.b0, s.b0 }, b1 { s.b1, s.b1 }, b2 { s.b2, s.b2 }, a1 { s.a1, s.a1 }, a2 { s.a2, s.a2 } {}

        DoublePair process (DoublePair x, DoublePair* state) const noexcept { return runSection (*this, x, state); }
        DoublePair processTwice (DoublePair x, DoublePair (&state)[2][2]) const noexcept
        {
            return process (process (x, state[0]), state[1]);
        }
    };

    // The control clock: every chunkSize samples, carried across blocks,
    // beginChunk smooths the controls and sets up the path; runChunk then
    // renders the samples of the chunk, in one go or in several parts.
    void beginChunk();
    void runChunk (const float* inL, const float* inR, float* outL, float* outR, int count);
    float pathTargetGain (bool wanted);
    void beginRecursiveChunk (double correlation);
    void processRecursive (const float* inL, const float* inR, float* outL, float* outR, int count);
    void beginLinearChunk (double correlation);
    bool layoutTargetsMoved();
    LinearPath::HostMove layoutMove();
    void processLinear (const float* inL, const float* inR, float* outL, float* outR, int count);
    void publishMeters();
    double inputCorrelationEstimate() const;

    void resetSections (double correlation);
    double sectionTarget (int section, double correlation) const;
    void updateRange();
    void updateCrossovers();
    void clearRecursiveState();
    void flushDenormals();

    void decorrelate (const double* in, double* out, int count, const Biquad& highPass, const double* gainSteps);
    void computeSectionCosSin (double* cosOut, double* sinOut) const;
    void updateSectionWeights();
    void updateListenFilters();
    void clearListen();

    float smoothedWidth = 1.0f;
    float smoothedAngle = 0.0f;
    float cosHalf = 1.0f;
    float sinHalf = 0.0f;
    float tanHalf = 0.0f;
    float wetGain = 1.0f;
    float rampStep = 0.0f;
    int chunkPos = 0;           // samples of the current chunk already rendered, 0..chunkSize - 1
    float pathTarget = 1.0f;    // of pathGain, set at each chunk's start
    int pathFadeInStart = 0;    // position in the chunk from which pathGain moves
    bool linearSwitchedIn = false; // the linear path took over while audio ran (not from a preparation)
    bool playedSincePrepare = false;
    // Set at each chunk's start for its samples: the targets of the wet and
    // listen crossfades and the per-sample steps that reach the chunk's end values.
    float wetTarget = 1.0f;
    float listenTarget = 0.0f;
    float cosHalfStep = 0.0f, sinHalfStep = 0.0f, tanHalfStep = 0.0f;
    double bandGainSteps[numBands] {};
    double sectionCosSteps[maxSections + 1] {};
    double sectionSinSteps[maxSections + 1] {};
    float smoothingCoeff = 0.0f;
    // The controls that shape the linear path's filters, as the last chunk
    // read them: a new value is a change the host made, not smoothing.
    struct LayoutTargets
    {
        float crossovers[maxCrossovers] {};
        float rangeLow = 0.0f, rangeHigh = 0.0f;
        int numCrossovers = 0;
        bool split = false;
        bool sectionInPhase[maxSections] {};
    };
    LayoutTargets layoutTargets;
    // Host blocks (calls of process) as layoutMove() sees them: whether one
    // that began a linear chunk and brought no new value has passed since the
    // last new value, whether automation is under way (a new value came in
    // the block after another, and no such block has passed since), and
    // what the current block did.
    bool layoutPaused = true;
    bool layoutAutomating = false;
    bool blockBeganLinearChunk = false;
    bool blockMovedLayout = false;
    float smoothedRangeLow = 20.0f;
    float smoothedRangeHigh = 20000.0f;
    float designedRangeLow = 20.0f;
    float designedRangeHigh = 20000.0f;
    int mode = 1;
    ChannelState channels[2];
    // Branches A and B through the crossover network in mode 3, lanes left and right.
    BasicCrossoverState<DoublePair> splitA;
    BasicCrossoverState<DoublePair> splitB;
    RangeFilters rangeFilters;
    CrossoverNetwork crossovers;
    float smoothedCrossovers[maxCrossovers] {};
    float designedCrossovers[maxCrossovers] {};
    int designedCount = 0;
    double sectionRotation[maxSections] {};
    double sectionInPhaseAngle[maxSections] {};
    double sectionCos[maxSections + 1] {};
    double sectionSin[maxSections + 1] {};
    double splitHighPassFreq = -1.0;
    int effectiveListen = -1;
    float listenGain = 0.0f;
    PairBiquad listenHighPass;
    PairBiquad listenLowPass;
    DoublePair listenState[2][2][2] {}; // {high-pass, low-pass}, pair; lanes left and right
    // The decorrelator's band-passes, one array per coefficient (and below one
    // per state) so that the per-sample loop over the bands vectorises.
    struct BandPassBank
    {
        double b0[numBands] {}, b1[numBands] {}, b2[numBands] {}, a1[numBands] {}, a2[numBands] {};
    };
    BandPassBank bandPass;
    Biquad decorrelatorHighPass;
    Biquad splitHighPass;
    double allPassCoeffs[numBands] {};
    double bandGains[numBands] {};
    double targetBandGains[numBands] {};
    double rangeWeights[numBands] {};
    double bandState[4][numBands] {}; // band-pass s1, s2, previous band-pass out, previous all-pass out
    double decorrelatorHighPassState[2][2] {};
    double correlationCoeff = 0.0;
    double inputSxy = 0.0, inputSxx = 0.0, inputSyy = 0.0;
    double outputSxy = 0.0, outputSxx = 0.0, outputSyy = 0.0;
};
} // namespace wdsp
