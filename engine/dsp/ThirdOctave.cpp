#include "dsp/ThirdOctave.h"

#include <algorithm>
#include <cmath>

namespace wdsp
{
namespace
{
double smoothstep (double t) { return t * t * (3.0 - 2.0 * t); }

// Edge term of a frequency ratio: 0.5 at the edge, 0..1 over a sixth of a
// neper either side (a ratio of e^(-1/6) = 0.846 to e^(1/6) = 1.181). Well
// outside that it is exactly 0 or 1, and no logarithm is needed.
double edgeTerm (double ratio)
{
    if (ratio > 1.19)
        return 1.0;
    if (ratio < 0.84)
        return 0.0;
    return smoothstep (std::clamp (3.0 * std::log (ratio) + 0.5, 0.0, 1.0));
}

double centreFrequency (int band) { return 20.0 * std::pow (2.0, band / 3.0); }

// The centres, computed once: the band weights are rewritten every control
// chunk while a crossover or the range moves.
struct Centres
{
    Centres()
    {
        for (int i = 0; i < numThirdOctaveBands; ++i)
            hz[i] = centreFrequency (i);
    }

    double hz[numThirdOctaveBands];
};

const Centres centres;
} // namespace

double thirdOctaveFrequency (int band)
{
    return band >= 0 && band < numThirdOctaveBands ? centres.hz[band] : centreFrequency (band);
}

double spanBandWeight (double f, double low, double high, double fs)
{
    if (f > 0.42 * fs)
        return 0.0;
    return edgeTerm (high / f) * edgeTerm (f / low);
}

void writeSpanWeights (double low, double high, double fs, double* weights)
{
    for (int j = 0; j < numThirdOctaveBands; ++j)
    {
        const double g = spanBandWeight (thirdOctaveFrequency (j), low, high, fs);
        weights[j] = (j % 2 == 0) ? g : -g;
    }
}

void balanceWeights (double* weights)
{
    double positive = 0.0;
    double negative = 0.0;
    for (int j = 0; j < numThirdOctaveBands; ++j)
    {
        if (weights[j] > 0.0)
            positive += weights[j];
        else
            negative -= weights[j];
    }
    if (positive <= 0.0 || negative <= 0.0)
        return;

    const double positiveScale = std::min (negative / positive, 1.0);
    const double negativeScale = std::min (positive / negative, 1.0);
    for (int j = 0; j < numThirdOctaveBands; ++j)
        weights[j] *= (weights[j] > 0.0) ? positiveScale : negativeScale;
}
} // namespace wdsp
