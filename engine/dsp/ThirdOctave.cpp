#include "dsp/ThirdOctave.h"

#include <algorithm>
#include <cmath>

namespace wdsp
{
namespace
{
double smoothstep (double t) { return t * t * (3.0 - 2.0 * t); }

// Edge term: 0.5 at the edge, 0..1 over a sixth of a neper either side.
double edgeTerm (double logRatio) { return smoothstep (std::clamp (3.0 * logRatio + 0.5, 0.0, 1.0)); }
} // namespace

double thirdOctaveFrequency (int band) { return 20.0 * std::pow (2.0, band / 3.0); }

double spanBandWeight (double f, double low, double high, double fs)
{
    if (f > 0.42 * fs)
        return 0.0;
    return edgeTerm (std::log (high / f)) * edgeTerm (std::log (f / low));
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
