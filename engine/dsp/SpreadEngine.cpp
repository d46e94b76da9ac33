#include "dsp/SpreadEngine.h"

#include <algorithm>

namespace wdsp
{
namespace
{
constexpr float defaultCrossovers[SpreadEngine::maxCrossovers] = { 80.0f, 200.0f, 500.0f, 1200.0f,
                                                                   3000.0f, 6000.0f, 12000.0f };
}

SpreadEngine::SpreadEngine()
{
    for (int i = 0; i < maxCrossovers; ++i)
        crossoverFreqs[(size_t) i].exchange (defaultCrossovers[i]);

    for (size_t i = 0; i < (size_t) maxSections; ++i)
    {
        sectionOn[i].exchange (true);
        sectionInPhase[i].exchange (true);
        sectionWidth[i].exchange (1.0f);
        sectionAngles[i].exchange (0.0f);
    }
}

void SpreadEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    if (linearReady.load() || linearRequested.load())
    {
        linearReady.exchange (false);
        linearPath.prepare (sampleRate, linearQuality.load());
        linearReady.exchange (true);
    }

    linearActive = linearRequested.load() && linearReady.load();
    pathGain = 1.0f;
    reset();
}

void SpreadEngine::reset()
{
    smoothedAngle = 0.0f;
}

void SpreadEngine::setLinearQuality (int quality)
{
    if (quality == linearQuality.load())
        return;

    linearQuality.exchange (quality);

    if (linearReady.load())
    {
        linearReady.exchange (false);
        linearActive = false;
        linearPath.prepare (sampleRate, quality);
        linearReady.exchange (true);
    }
}

void SpreadEngine::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    // The widening paths are not in yet: the engine passes audio through.
    if (numSamples > 0)
    {
        if (outL != inL)
            std::copy (inL, inL + numSamples, outL);
        if (outR != inR)
            std::copy (inR, inR + numSamples, outR);
    }

    publishMeters();
}

void SpreadEngine::publishMeters()
{
    outputCorrelation.exchange (1.0f);
    inputCorrelation.exchange (1.0f);
    currentAngle.exchange (smoothedAngle);
}
} // namespace wdsp
