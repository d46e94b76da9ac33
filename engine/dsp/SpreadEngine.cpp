#include "dsp/SpreadEngine.h"

#include "dsp/Butterworth.h"
#include "dsp/Decorrelator.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wdsp
{
namespace
{
constexpr float defaultCrossovers[SpreadEngine::maxCrossovers] = { 80.0f, 200.0f, 500.0f, 1200.0f,
                                                                   3000.0f, 6000.0f, 12000.0f };
constexpr double inPhaseCap = 150.0 * pi / 180.0;
constexpr double rotationCap = 170.0 * pi / 180.0;
constexpr float maxTanAngle = 2.6179938f; // 150 degrees: tan(angle / 2) stays finite
constexpr double flushThreshold = 1e-30;

// Flushing: a filter's state is cleared as a whole once every value of it
// is below the threshold, so decaying tails never reach denormal numbers and
// end in exact zeros. Clearing only the values that are below it would leave
// the others to fill them again: a resonant section then keeps a tiny
// oscillation going (around 1e-29) instead of falling silent.
bool isTiny (double v) noexcept { return std::abs (v) < flushThreshold; }
bool isTiny (const DoublePair& v) noexcept { return isTiny (v[0]) && isTiny (v[1]); }

template <typename T, size_t N>
bool isTiny (const T (&values)[N]) noexcept
{
    return std::all_of (std::begin (values), std::end (values), [] (const T& v) { return isTiny (v); });
}

template <typename T>
bool isTiny (const BasicCrossoverState<T>& s) noexcept
{
    return isTiny (s.lowPassState) && isTiny (s.highPassState) && isTiny (s.allPassState);
}

void clear (double& v) noexcept { v = 0.0; }
void clear (DoublePair& v) noexcept { v = DoublePair {}; }

template <typename T, size_t N>
void clear (T (&values)[N]) noexcept
{
    for (auto& inner : values)
        clear (inner);
}

template <typename T>
void clear (BasicCrossoverState<T>& s) noexcept { s = BasicCrossoverState<T> {}; }

template <typename... States>
void flushTogether (States&... states) noexcept
{
    if ((isTiny (states) && ...))
        (clear (states), ...);
}

double correlationOf (double sxy, double sxx, double syy)
{
    const double root = std::sqrt (sxx * syy);
    return root > 1e-12 ? sxy / root : 1.0;
}

// One-pole averages of L x R, L x L and R x R, once per sample.
inline void accumulateCorrelation (double& sxy, double& sxx, double& syy, double l, double r, double k) noexcept
{
    sxy += (l * r - sxy) * k;
    sxx += (l * l - sxx) * k;
    syy += (r * r - syy) * k;
}

// Moves value by step toward target without passing it.
float rampToward (float value, float target, float step) noexcept
{
    return value < target ? std::min (target, value + step) : std::max (target, value - step);
}
} // namespace

SpreadEngine::SpreadEngine()
{
    for (size_t i = 0; i < (size_t) maxCrossovers; ++i)
        crossoverFreqs[i].exchange (defaultCrossovers[i]);

    for (size_t i = 0; i < (size_t) maxSections; ++i)
    {
        sectionOn[i].exchange (true);
        sectionInPhase[i].exchange (true);
        sectionWidth[i].exchange (1.0f);
        sectionAngles[i].exchange (0.0f);
    }
}

double SpreadEngine::targetAngle (double widthValue, double correlation, bool inPhaseMode)
{
    const double cap = inPhaseMode ? inPhaseCap : rotationCap;
    const double degrees = 90.0 * std::clamp (widthValue, 0.0, 2.0);
    const double e = std::cos (std::min (cap, degrees * pi / 180.0));

    if (correlation <= e || correlation <= 0.001)
        return 0.0;

    const double r = std::clamp (e / std::min (correlation, 1.0), -1.0, 1.0);
    return std::min (cap, std::acos (r));
}

int SpreadEngine::computeMode() const
{
    if (! splitEnabled.load())
        return inPhase.load() ? 1 : 0;

    const int count = std::clamp (numCrossovers.load(), 0, maxCrossovers);
    for (size_t i = 0; i <= (size_t) count; ++i)
        if (sectionOn[i].load() && ! sectionInPhase[i].load())
            return 3;
    return 2;
}

void SpreadEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    correlationCoeff = 1.0 - std::exp (-1.0 / (0.3 * sampleRate));
    smoothingCoeff = (float) (1.0 - std::exp (-32.0 / (0.04 * sampleRate)));
    rampStep = (float) (1.0 / (0.02 * sampleRate));

    for (int i = 0; i < numBands; ++i)
    {
        const Biquad band = decorrelatorBandPass (i, sampleRate);
        bandPass.b0[i] = band.b0;
        bandPass.b1[i] = band.b1;
        bandPass.b2[i] = band.b2;
        bandPass.a1[i] = band.a1;
        bandPass.a2[i] = band.a2;
        allPassCoeffs[i] = decorrelatorAllPassCoefficient (i, sampleRate);
    }

    if (linearReady.load() || linearRequested.load())
        prepareLinearPath();

    linearActive = linearRequested.load() && linearReady.load();
    // Nothing has played yet: no fade after a preparation.
    pathGain = 1.0f;
    linearSwitchedIn = false;
    playedSincePrepare = false;
    reset();
}

void SpreadEngine::reset()
{
    chunkPos = 0;
    layoutPaused = true;
    layoutAutomating = false;
    clearRecursiveState();
    inputSxy = inputSxx = inputSyy = 0.0;
    outputSxy = outputSxx = outputSyy = 0.0;

    smoothedWidth = width.load();
    smoothedRangeLow = rangeLow.load();
    smoothedRangeHigh = rangeHigh.load();

    const double cap = inPhase.load() ? inPhaseCap : rotationCap;
    smoothedAngle = (float) std::min (cap, 90.0 * std::clamp ((double) smoothedWidth, 0.0, 2.0) * pi / 180.0);
    cosHalf = std::cos (smoothedAngle / 2.0f);
    sinHalf = std::sin (smoothedAngle / 2.0f);
    tanHalf = std::tan (std::min (maxTanAngle, smoothedAngle) / 2.0f);

    wetGain = bypassed.load() ? 0.0f : 1.0f;
    updateRange();
    clearListen();
    resetSections (1.0);

    computeSectionCosSin (sectionCos, sectionSin);
    mode = computeMode();
    updateSectionWeights();
    std::copy (std::begin (targetBandGains), std::end (targetBandGains), std::begin (bandGains));
}

void SpreadEngine::setLinearQuality (int quality)
{
    if (quality == linearQuality.load())
        return;

    linearQuality.exchange (quality);

    if (linearReady.load())
    {
        if (linearActive)
        {
            clearListen();
            chunkPos = 0; // the recursive path sets itself up for a chunk of its own
        }
        linearActive = false;
        prepareLinearPath();
    }
}

void SpreadEngine::prepareLinearPath()
{
    linearReady.exchange (false);
    linearReady.exchange (linearPath.prepare (sampleRate, linearQuality.load()));
}

void SpreadEngine::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    blockBeganLinearChunk = blockMovedLayout = false;

    // Chunks follow the control clock, not the block: the output does not
    // depend on how the host cuts the audio into blocks.
    for (int offset = 0; offset < numSamples;)
    {
        if (chunkPos == 0)
            beginChunk();

        const int count = std::min (chunkSize - chunkPos, numSamples - offset);
        runChunk (inL + offset, inR + offset, outL + offset, outR + offset, count);
        offset += count;
        chunkPos += count;

        if (chunkPos == chunkSize)
        {
            chunkPos = 0;
            if (! linearActive)
                flushDenormals();
        }
    }
    playedSincePrepare = playedSincePrepare || numSamples > 0;
    if (blockBeganLinearChunk && ! blockMovedLayout)
    {
        layoutPaused = true;
        layoutAutomating = false;
    }

    publishMeters();
}

void SpreadEngine::publishMeters()
{
    outputCorrelation.exchange ((float) correlationOf (outputSxy, outputSxx, outputSyy));
    inputCorrelation.exchange ((float) correlationOf (inputSxy, inputSxx, inputSyy));
    currentAngle.exchange (smoothedAngle);
    for (size_t i = 0; i < (size_t) maxSections; ++i)
        sectionAngles[i].exchange ((float) (sectionRotation[i] + sectionInPhaseAngle[i]));
}

double SpreadEngine::inputCorrelationEstimate() const
{
    return correlationOf (inputSxy, inputSxx, inputSyy);
}

// Audio thread, at the start of every chunk: control smoothing and
// redesigns, the path choice and the path's set-up.
void SpreadEngine::beginChunk()
{
    const float k = smoothingCoeff;

    smoothedWidth += (width.load() - smoothedWidth) * k;
    smoothedRangeLow *= std::pow (rangeLow.load() / smoothedRangeLow, k);
    smoothedRangeHigh *= std::pow (rangeHigh.load() / smoothedRangeHigh, k);

    if (std::abs (smoothedRangeLow / designedRangeLow - 1.0f) > 1e-4f
        || std::abs (smoothedRangeHigh / designedRangeHigh - 1.0f) > 1e-4f)
        updateRange();

    bool crossoversMoved = false;
    for (size_t i = 0; i < (size_t) maxCrossovers; ++i)
    {
        const float target = crossoverFreqs[i].load();
        float& s = smoothedCrossovers[i];
        if (s != target)
        {
            s *= std::pow (target / s, k);
            if (std::abs (s / target - 1.0f) < 1e-5f)
                s = target;
        }
        crossoversMoved = crossoversMoved || std::abs (s / designedCrossovers[i] - 1.0f) > 1e-4f;
    }
    if (crossoversMoved)
        updateCrossovers();

    const double c = inputCorrelationEstimate();

    smoothedAngle += ((float) targetAngle (smoothedWidth, c, inPhase.load()) - smoothedAngle) * k;

    for (int i = 0; i < maxSections; ++i)
    {
        const double target = sectionTarget (i, c);
        const bool sectionIsInPhase = sectionInPhase[(size_t) i].load();
        sectionInPhaseAngle[i] += ((sectionIsInPhase ? target : 0.0) - sectionInPhaseAngle[i]) * k;
        sectionRotation[i] += ((sectionIsInPhase ? 0.0 : target) - sectionRotation[i]) * k;
    }

    // Path switch: once the old path has faded out, or at once while nothing
    // has played since the preparation (as the preparation itself would).
    const bool wanted = linearRequested.load() && linearReady.load();
    if (wanted != linearActive && (pathGain <= 0.0f || ! playedSincePrepare))
    {
        linearActive = wanted;
        if (linearActive)
        {
            linearPath.reset();
            linearSwitchedIn = playedSincePrepare;
            wetGain = bypassed.load() ? 0.0f : 1.0f;
        }
        else
        {
            clearRecursiveState();
            clearListen();
        }
    }

    if (linearActive)
        beginLinearChunk (c);
    else
        beginRecursiveChunk (c);

    pathTarget = pathTargetGain (wanted);
}

float SpreadEngine::pathTargetGain (bool wanted)
{
    pathFadeInStart = 0;
    if (wanted != linearActive)
        return 0.0f; // fading the old path out
    if (! linearActive)
        return 1.0f;

    // The wet output is silent until filters are in use; bypassed (and faded
    // to the dry signal) it is not heard and needs none.
    const bool filtersHeard = ! bypassed.load() || wetGain > 0.0f;
    const bool filtersReady = ! filtersHeard || linearPath.haveFilters;
    // Switched in while audio ran, the path starts from a cleared history and
    // delay, so its delayed signal begins with a step (the input cut in at
    // the switch). It fades in from zero gain starting at that first delayed
    // sample, so that the step is never heard. After a preparation nothing
    // has played before it, and it may start at full gain.
    const int untilDelayed = linearSwitchedIn ? linearPath.samplesUntilDelayed() : 0;
    if (! filtersReady || untilDelayed >= chunkSize)
        return 0.0f;
    pathFadeInStart = untilDelayed;
    return 1.0f;
}

// Audio thread: count samples of the current chunk (at most what is left of it).
void SpreadEngine::runChunk (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    if (linearActive)
        processLinear (inL, inR, outL, outR, count);
    else
        processRecursive (inL, inR, outL, outR, count);

    for (int j = 0; j < count; ++j)
    {
        if (pathGain != pathTarget && chunkPos + j >= pathFadeInStart)
            pathGain = rampToward (pathGain, pathTarget, rampStep);
        if (pathGain < 1.0f)
        {
            outL[j] *= pathGain;
            outR[j] *= pathGain;
        }
    }
}

// Audio thread: the linear-phase path's set-up for a chunk.
void SpreadEngine::beginLinearChunk (double correlation)
{
    if (numCrossovers.load() != designedCount)
        resetSections (correlation);
    mode = computeMode();

    const bool isBypassed = bypassed.load();
    const int listen = (mode >= 2 && ! isBypassed) ? listenIndex.load() : -1;
    effectiveListen = (listen < 0 || listen > designedCount) ? -1 : listen;

    // Only while the host renders offline does the audio thread design filters and wait for them.
    linearPath.followLayout (makeLinearLayout(), renderingOffline.load(), layoutMove());

    wetTarget = isBypassed ? 0.0f : 1.0f;
}

// Audio thread: true when a control that shapes the linear path's filters
// has a new value since the last chunk.
bool SpreadEngine::layoutTargetsMoved()
{
    bool moved = false;
    const auto take = [&moved] (auto& last, auto value) {
        moved = moved || last != value;
        last = value;
    };
    for (size_t i = 0; i < (size_t) maxCrossovers; ++i)
        take (layoutTargets.crossovers[i], crossoverFreqs[i].load());
    for (size_t i = 0; i < (size_t) maxSections; ++i)
        take (layoutTargets.sectionInPhase[i], sectionInPhase[i].load());
    take (layoutTargets.rangeLow, rangeLow.load());
    take (layoutTargets.rangeHigh, rangeHigh.load());
    take (layoutTargets.numCrossovers, numCrossovers.load());
    take (layoutTargets.split, splitEnabled.load());
    return moved;
}

// Audio thread, once per linear chunk: a new value after a block without one
// is fresh; one in the block right after another puts automation under way,
// until a block brings none.
LinearPath::HostMove SpreadEngine::layoutMove()
{
    blockBeganLinearChunk = true;
    if (layoutTargetsMoved())
    {
        blockMovedLayout = true;
        layoutAutomating = ! std::exchange (layoutPaused, false);
        if (! layoutAutomating)
            return LinearPath::HostMove::fresh;
    }
    return layoutAutomating ? LinearPath::HostMove::automating : LinearPath::HostMove::none;
}

// Audio thread: count (1..32) samples of the linear-phase path.
void SpreadEngine::processLinear (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    double wetL[chunkSize], wetR[chunkSize], dryL[chunkSize], dryR[chunkSize];
    linearPath.process (inL, inR, count, wetL, wetR, dryL, dryR, *this);

    const double kc = correlationCoeff;
    for (int j = 0; j < count; ++j)
    {
        const double l = inL[j], r = inR[j];
        accumulateCorrelation (inputSxy, inputSxx, inputSyy, l, r, kc);

        if (wetGain != wetTarget)
            wetGain = rampToward (wetGain, wetTarget, rampStep);
        double oL = wetL[j], oR = wetR[j];
        if (wetGain < 1.0f)
        {
            oL = dryL[j] + wetGain * (wetL[j] - dryL[j]);
            oR = dryR[j] + wetGain * (wetR[j] - dryR[j]);
        }

        accumulateCorrelation (outputSxy, outputSxx, outputSyy, oL, oR, kc);

        outL[j] = toFloatSample (oL);
        outR[j] = toFloatSample (oR);
    }
}

LinearPath::Layout SpreadEngine::makeLinearLayout() const
{
    LinearPath::Layout layout;
    const double lowestEdge = sampleRate / 1600.0;

    if (mode >= 2)
    {
        const int n = crossovers.numCrossovers;
        layout.numBands = n + 2;
        layout.edges[0] = lowestEdge;
        for (int i = 0; i < n; ++i)
            layout.edges[i + 1] = crossovers.frequencies[i];
        for (int s = 0; s <= n; ++s)
            std::copy (std::begin (crossovers.bandWeights[s]), std::end (crossovers.bandWeights[s]),
                       std::begin (layout.weights[s + 1]));
        // Below the lowest section that widens in phase.
        for (int s = 0; s <= n; ++s)
        {
            if (std::tan (sectionInPhaseAngle[s] / 2.0) > 0.0)
            {
                layout.highPassHz = s == 0 ? 0.6 * 20.0 : 0.6 * crossovers.frequencies[s - 1];
                break;
            }
        }
        return layout;
    }

    const double low = std::min (10000.0, std::max (20.0, (double) smoothedRangeLow));
    const double high = std::max (2.0 * low, std::min (20000.0, std::max (20.0, (double) smoothedRangeHigh)));
    const double range[2] = { low, high };
    layout.numBands = 2;
    layout.edges[0] = std::max (lowestEdge, low);
    if (RangeFilters (range, sampleRate).highEdgeOn)
    {
        layout.edges[1] = high;
        layout.numBands = 3;
    }
    layout.globalBand = 1;
    writeSpanWeights (low, high, sampleRate, layout.weights[1]);
    layout.highPassHz = 0.6 * low;
    return layout;
}

LinearPath::MixGains SpreadEngine::linearMixGains (const LinearPath::Filters& filters) const
{
    LinearPath::MixGains gains;
    const int n = std::clamp (filters.layout.numBands, 0, LinearPath::maxBands);
    double t[LinearPath::maxBands] {};
    for (int b = 0; b < n; ++b)
        gains.cosGain[b] = 1.0;

    const int g = filters.layout.globalBand;
    if (g >= 0 && g < n)
    {
        if (mode == 0)
        {
            gains.cosGain[g] = std::cos (smoothedAngle / 2.0);
            gains.sinGain[g] = std::sin (smoothedAngle / 2.0);
        }
        else if (mode == 1)
        {
            t[g] = std::tan (std::min ((double) maxTanAngle, (double) smoothedAngle) / 2.0);
        }
    }
    else if (g < 0 && mode >= 2)
    {
        for (int b = 1; b < n; ++b)
        {
            const int s = b - 1;
            gains.cosGain[b] = std::cos (sectionRotation[s] / 2.0);
            gains.sinGain[b] = std::sin (sectionRotation[s] / 2.0);
            t[b] = std::tan (sectionInPhaseAngle[s] / 2.0);
        }
        if (effectiveListen >= 0)
            for (int b = 0; b < n; ++b)
                if (b != effectiveListen + 1)
                    gains.cosGain[b] = gains.sinGain[b] = t[b] = 0.0;
    }

    // Balance the decorrelators as the recursive path's weights are: the
    // larger of the even (positive) and odd (negative) totals comes down to the other.
    double positive = 0.0, negative = 0.0;
    for (int i = 0; i < numBands; ++i)
    {
        double sum = 0.0;
        for (int b = 0; b < n; ++b)
            sum += t[b] * filters.layout.weights[b][i];
        if (sum > 0.0)
            positive += sum;
        else
            negative -= sum;
    }
    const bool balance = positive > 0.0 && negative > 0.0;
    const double evenScale = balance ? std::min (negative / positive, 1.0) : 1.0;
    const double oddScale = balance ? std::min (positive / negative, 1.0) : 1.0;
    for (int b = 0; b < n; ++b)
    {
        gains.evenGain[b] = t[b] * evenScale;
        gains.oddGain[b] = t[b] * oddScale;
    }
    return gains;
}

double SpreadEngine::sectionTarget (int section, double correlation) const
{
    const auto i = (size_t) section;
    if (section > numCrossovers.load() || ! sectionOn[i].load())
        return 0.0;
    return targetAngle (sectionWidth[i].load(), correlation, sectionInPhase[i].load());
}

void SpreadEngine::resetSections (double correlation)
{
    designedCount = std::clamp (numCrossovers.load(), 0, maxCrossovers);
    for (size_t i = 0; i < (size_t) maxCrossovers; ++i)
        smoothedCrossovers[i] = crossoverFreqs[i].load();
    updateCrossovers();

    for (int i = 0; i < maxSections; ++i)
    {
        const double target = sectionTarget (i, correlation);
        const bool sectionIsInPhase = sectionInPhase[(size_t) i].load();
        sectionInPhaseAngle[i] = sectionIsInPhase ? target : 0.0;
        sectionRotation[i] = sectionIsInPhase ? 0.0 : target;
    }
}

void SpreadEngine::updateRange()
{
    const double low = std::clamp ((double) smoothedRangeLow, 20.0, 10000.0);
    const double high = std::max (2.0 * low, std::clamp ((double) smoothedRangeHigh, 20.0, 20000.0));
    const double range[2] = { low, high };

    rangeFilters = RangeFilters (range, sampleRate);
    computeRangeWeights (range, sampleRate, rangeWeights);
    decorrelatorHighPass = butterworthHighPass (0.6 * low, sampleRate);

    designedRangeLow = smoothedRangeLow;
    designedRangeHigh = smoothedRangeHigh;
}

void SpreadEngine::updateCrossovers()
{
    double frequencies[maxCrossovers];
    for (int i = 0; i < maxCrossovers; ++i)
    {
        designedCrossovers[i] = smoothedCrossovers[i];
        frequencies[i] = smoothedCrossovers[i];
    }
    crossovers.design (frequencies, designedCount, sampleRate);
    splitHighPassFreq = -1.0;
    updateListenFilters();
}

void SpreadEngine::clearRecursiveState()
{
    channels[0] = ChannelState {};
    channels[1] = ChannelState {};
    clear (splitA);
    clear (splitB);
    std::fill (&bandState[0][0], &bandState[0][0] + numBands * 4, 0.0);
    std::fill (&decorrelatorHighPassState[0][0], &decorrelatorHighPassState[0][0] + 4, 0.0);
}

void SpreadEngine::computeSectionCosSin (double* cosOut, double* sinOut) const
{
    cosOut[0] = 1.0;
    sinOut[0] = 0.0;
    for (int k = 0; k < maxSections; ++k)
    {
        cosOut[k + 1] = std::cos (sectionRotation[k] / 2.0);
        sinOut[k + 1] = std::sin (sectionRotation[k] / 2.0);
    }
}

void SpreadEngine::updateSectionWeights()
{
    if (mode < 2)
    {
        std::copy (std::begin (rangeWeights), std::end (rangeWeights), std::begin (targetBandGains));
        return;
    }

    double gains[maxSections];
    for (int i = 0; i < maxSections; ++i)
        gains[i] = std::tan (sectionInPhaseAngle[i] / 2.0);
    crossovers.mixBandWeights (gains, targetBandGains);

    // The high-pass after the decorrelator sits below the lowest in-phase section.
    double corner = 12.0;
    for (int i = 0; i <= crossovers.numCrossovers; ++i)
    {
        if (gains[i] > 0.0)
        {
            corner = i > 0 ? 0.6 * crossovers.frequencies[i - 1] : 12.0;
            break;
        }
    }
    if (corner != splitHighPassFreq)
    {
        splitHighPassFreq = corner;
        splitHighPass = butterworthHighPass (corner, sampleRate);
    }
}

void SpreadEngine::clearListen()
{
    effectiveListen = -1;
    listenGain = 0.0f;
    std::fill (&listenState[0][0][0], &listenState[0][0][0] + 8, DoublePair {});
}

void SpreadEngine::updateListenFilters()
{
    const int s = effectiveListen;
    if (s < 0)
        return;
    if (s > 0)
        listenHighPass = PairBiquad (butterworthHighPass (crossovers.frequencies[s - 1], sampleRate));
    if (s < crossovers.numCrossovers)
        listenLowPass = PairBiquad (butterworthLowPass (crossovers.frequencies[s], sampleRate));
}

// The decorrelator over count samples of in, its band gains moving by gainSteps per sample.
void SpreadEngine::decorrelate (const double* in, double* out, int count, const Biquad& highPass,
                                const double* gainSteps)
{
    runLanes (DecorrelatorChunk { count, in, out, bandPass.b0, bandPass.b1, bandPass.b2, bandPass.a1, bandPass.a2,
                                  allPassCoeffs, bandGains, gainSteps, bandState, &highPass,
                                  &decorrelatorHighPassState });
}

// Audio thread: the recursive path's set-up for a chunk: mode and listen
// changes, and the per-sample steps that reach the chunk's end values.
void SpreadEngine::beginRecursiveChunk (double correlation)
{
    const int newMode = computeMode();
    const bool countChanged = numCrossovers.load() != designedCount;
    const bool isBypassed = bypassed.load();

    if (countChanged && mode != 3)
        resetSections (correlation);

    bool switched = false;
    if ((newMode != mode || (countChanged && mode == 3)) && wetGain <= 0.0f)
    {
        mode = newMode;
        if (countChanged)
            resetSections (correlation);
        clearRecursiveState();
        switched = true;
    }

    const bool pending = newMode != mode || numCrossovers.load() != designedCount;
    wetTarget = (isBypassed || pending) ? 0.0f : 1.0f;

    int wantedListen = (mode >= 2 && ! isBypassed) ? listenIndex.load() : -1;
    if (wantedListen < 0 || wantedListen > designedCount)
        wantedListen = -1;
    if (wantedListen != effectiveListen && listenGain <= 0.0f)
    {
        effectiveListen = wantedListen;
        updateListenFilters();
        std::fill (&listenState[0][0][0], &listenState[0][0][0] + 8, DoublePair {});
    }
    listenTarget = (effectiveListen >= 0 && effectiveListen == wantedListen) ? 1.0f : 0.0f;

    const float invCount = 1.0f / (float) chunkSize;
    cosHalfStep = (std::cos (smoothedAngle / 2.0f) - cosHalf) * invCount;
    sinHalfStep = (std::sin (smoothedAngle / 2.0f) - sinHalf) * invCount;
    tanHalfStep = (std::tan (std::min (maxTanAngle, smoothedAngle) / 2.0f) - tanHalf) * invCount;

    updateSectionWeights();
    if (switched || mode == 0)
        std::copy (std::begin (targetBandGains), std::end (targetBandGains), std::begin (bandGains));
    for (int j = 0; j < numBands; ++j)
        bandGainSteps[j] = (targetBandGains[j] - bandGains[j]) / chunkSize;

    double newCos[maxSections + 1], newSin[maxSections + 1];
    computeSectionCosSin (newCos, newSin);
    if (mode != 3 || switched)
    {
        std::copy (std::begin (newCos), std::end (newCos), std::begin (sectionCos));
        std::copy (std::begin (newSin), std::end (newSin), std::begin (sectionSin));
    }
    for (int k = 0; k <= maxSections; ++k)
    {
        sectionCosSteps[k] = (newCos[k] - sectionCos[k]) / chunkSize;
        sectionSinSteps[k] = (newSin[k] - sectionSin[k]) / chunkSize;
    }
}

// Audio thread: count samples of the recursive path, within one chunk.
void SpreadEngine::processRecursive (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    // The global angle's per-sample ramps, then the chunk's filters at once,
    // then the crossfades sample by sample.
    float cosRamp[chunkSize], sinRamp[chunkSize], tanRamp[chunkSize];
    for (int j = 0; j < count; ++j)
    {
        cosHalf += cosHalfStep;
        sinHalf += sinHalfStep;
        tanHalf += tanHalfStep;
        cosRamp[j] = cosHalf;
        sinRamp[j] = sinHalf;
        tanRamp[j] = tanHalf;
    }

    double wideL[chunkSize], wideR[chunkSize], mid[chunkSize], d[chunkSize];
    if (mode == 0)
    {
        runLanes (RotationChunk { count, inL, inR, cosRamp, sinRamp, channels, &rangeFilters, wideL, wideR });
    }
    else if (mode == 3)
    {
        double bL[chunkSize], bR[chunkSize];
        runLanes (SplitChunk { count, inL, inR, channels, &crossovers, &splitA, &splitB, sectionCos, sectionSin,
                               sectionCosSteps, sectionSinSteps, { wideL, wideR }, { bL, bR } });
        for (int j = 0; j < count; ++j)
            mid[j] = (wideL[j] + wideR[j]) * 0.5;
        decorrelate (mid, d, count, splitHighPass, bandGainSteps);
        for (int j = 0; j < count; ++j)
        {
            wideL[j] = wideL[j] + bL[j] + d[j];
            wideR[j] = wideR[j] - bR[j] - d[j];
        }
    }
    else
    {
        for (int j = 0; j < count; ++j)
            mid[j] = ((double) inL[j] + inR[j]) * 0.5;
        decorrelate (mid, d, count, mode == 1 ? decorrelatorHighPass : splitHighPass, bandGainSteps);
        for (int j = 0; j < count; ++j)
        {
            const double dj = mode == 1 ? d[j] * tanRamp[j] : d[j];
            wideL[j] = inL[j] + dj;
            wideR[j] = inR[j] - dj;
        }
    }

    const double kc = correlationCoeff;
    for (int j = 0; j < count; ++j)
    {
        const double l = inL[j], r = inR[j];
        accumulateCorrelation (inputSxy, inputSxx, inputSyy, l, r, kc);
        double oL = wideL[j], oR = wideR[j];

        if (wetGain != wetTarget)
            wetGain = rampToward (wetGain, wetTarget, rampStep);
        if (wetGain < 1.0f)
        {
            oL = l + (oL - l) * wetGain;
            oR = r + (oR - r) * wetGain;
        }

        if (effectiveListen >= 0)
        {
            listenGain = std::clamp (rampToward (listenGain, listenTarget, rampStep), 0.0f, 1.0f);
            DoublePair h { oL, oR };
            if (effectiveListen > 0)
                h = listenHighPass.processTwice (h, listenState[0]);
            if (effectiveListen < crossovers.numCrossovers)
                h = listenLowPass.processTwice (h, listenState[1]);
            oL += (h[0] - oL) * listenGain;
            oR += (h[1] - oR) * listenGain;
        }

        accumulateCorrelation (outputSxy, outputSxx, outputSyy, oL, oR, kc);

        outL[j] = toFloatSample (oL);
        outR[j] = toFloatSample (oR);
    }
}

// Audio thread, at the end of every chunk of the recursive path.
void SpreadEngine::flushDenormals()
{
    for (auto& ch : channels)
    {
        // A Hilbert branch's stages feed each other (and branch A its delay):
        // each branch is one state.
        flushTogether (ch.hilbertA, ch.delayA);
        flushTogether (ch.hilbertB);
        for (auto* pair : { &ch.lowEdgeLowA, &ch.lowEdgeHighA, &ch.lowEdgeHighB, &ch.highEdgeLowA,
                            &ch.highEdgeHighA, &ch.highEdgeLowB, &ch.belowLow, &ch.belowHigh })
            flushTogether (*pair);
    }
    if (mode == 3)
    {
        // The network's edges feed each other: one state per branch.
        flushTogether (splitA);
        flushTogether (splitB);
    }
    // Each decorrelator band: its band-pass and all-pass states.
    for (int j = 0; j < numBands; ++j)
        flushTogether (bandState[0][j], bandState[1][j], bandState[2][j], bandState[3][j]);
    flushTogether (decorrelatorHighPassState);
    flushTogether (listenState[0]);
    flushTogether (listenState[1]);
}
} // namespace wdsp
