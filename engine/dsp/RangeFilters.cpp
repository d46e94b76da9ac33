/*
 * Designs the Butterworth edge sections of a widening range and computes its decorrelator weights,
 * handing the range and sample rate straight to shared design helpers.
 */
#include "dsp/RangeFilters.h"

#include "dsp/Butterworth.h"
#include "dsp/ThirdOctave.h"

#include <algorithm>

namespace wdsp
{
RangeFilters::RangeFilters (const double (&range)[2], double sampleRate)
    : lowEdgeOn (true),
      highEdgeOn (range[1] < 19600.0 && range[1] <= 0.42 * sampleRate)
{
    // At 48000 Hz the low edge is kept within 30..21600 Hz, so a range low of 20 Hz is designed at
    // 30 Hz.
    const double lowEdge = std::min (0.45 * sampleRate, std::max (sampleRate / 1600.0, range[0]));
    lowEdgeLowPass = butterworthLowPass (lowEdge, sampleRate);
    lowEdgeHighPass = butterworthHighPass (lowEdge, sampleRate);

    if (highEdgeOn)
    {
        highEdgeLowPass = butterworthLowPass (range[1], sampleRate);
        highEdgeHighPass = butterworthHighPass (range[1], sampleRate);
    }
}

void computeRangeWeights (const double (&range)[2], double sampleRate, double* weights)
{
    writeSpanWeights (range[0], range[1], sampleRate, weights);
    balanceWeights (weights);
}
} // namespace wdsp
