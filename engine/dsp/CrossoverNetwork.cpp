/*
 * Designs a multiband split: design sorts and spaces the crossover frequencies, builds low-pass,
 * high-pass and all-pass sections for each edge, including a fixed lowest one, and computes each
 * section's third-octave band weights. mixBandWeights then combines those weights by per-section
 * gains, so design must run first.
 */
#include "dsp/CrossoverNetwork.h"

#include "dsp/Butterworth.h"

#include <algorithm>
#include <cmath>

namespace wdsp
{
void CrossoverNetwork::design (const double* crossoverFrequencies, int count, double newSampleRate)
{
    sampleRate = newSampleRate;
    // Counts above maxCrossovers are dropped, so the fixed-size arrays are never overrun.
    const int n = std::clamp (count, 0, maxCrossovers);
    numCrossovers = n;

    double sorted[maxCrossovers];
    std::copy (crossoverFrequencies, crossoverFrequencies + n, sorted);
    std::sort (sorted, sorted + n);

    // Spacing: a third of an octave above the previous crossover at least, and
    // room for the remaining ones a third of an octave apart below the top.
    const double third = std::pow (2.0, 1.0 / 3.0);
    const double top = std::min (0.4 * sampleRate, 20000.0 / third);
    const double lowestEdge = sampleRate / 1600.0;
    double previous = lowestEdge;
    for (int i = 0; i < n; ++i)
    {
        previous *= third;
        const double candidate = previous > sorted[i] ? previous : sorted[i];
        // The ceiling leaves room for the n - 1 - i crossovers above; at fs 48000 with n 2, top is
        // about 15874 Hz and i 0 is capped near 12599 Hz.
        const double ceiling = top / std::pow (third, n - 1 - i);
        frequencies[i] = ceiling < candidate ? ceiling : candidate;
        previous = frequencies[i];
    }

    for (int edge = 0; edge <= n; ++edge)
    {
        // Edge 0 is the fixed lowest edge, fs/1600, which is 30 Hz at 48000.
        const double fe = edge == 0 ? lowestEdge : frequencies[edge - 1];
        lowPass[edge] = butterworthLowPass (fe, sampleRate);
        highPass[edge] = butterworthHighPass (fe, sampleRate);
        allPass[edge] = crossoverAllPass (fe, sampleRate);
    }

    for (int s = 0; s <= n; ++s)
    {
        const double low = s == 0 ? 20.0 : frequencies[s - 1];
        const double high = s < n ? frequencies[s] : 20000.0;
        writeSpanWeights (low, high, sampleRate, bandWeights[s]);
    }
}

void CrossoverNetwork::mixBandWeights (const double* sectionGains, double* weights) const
{
    for (int j = 0; j < numThirdOctaveBands; ++j)
    {
        double mixed = 0.0;
        // There are numCrossovers + 1 sections, one more than the crossovers.
        for (int s = 0; s <= numCrossovers; ++s)
            mixed += sectionGains[s] * bandWeights[s][j];
        weights[j] = mixed;
    }
    balanceWeights (weights);
}
} // namespace wdsp
