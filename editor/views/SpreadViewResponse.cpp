// The width curve of SpreadView: a model, not a measurement. For each plot bin
// it evaluates the complex responses from a mid input to the engine's left and
// right outputs with the engine's own filter designs (built here, on the
// message thread) and turns their correlation into an angle.
#include "editor/views/SpreadView.h"

#include "dsp/Butterworth.h"
#include "dsp/Decorrelator.h"
#include "dsp/Hilbert.h"
#include "dsp/RangeFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
using Complex = SpreadView::Complex;

Complex squared (const wdsp::Biquad& s, double f, double fs)
{
    const auto h = s.response (f, fs);
    return h * h;
}

// The decorrelator's output at f for a unit input, sign removed: the high-pass
// (applied twice) times the weighted sum of every band's band-pass and all-pass.
Complex decorrelatorSum (double f, double fs, const double* weights, double highPassHz)
{
    const auto highPass = wdsp::butterworthHighPass (highPassHz, fs);
    return -(wdsp::decorrelatorResponse (f, fs, weights, 0, highPass) + wdsp::decorrelatorResponse (f, fs, weights, 1, highPass));
}
} // namespace

void SpreadView::rotationResponse (double f, double angle, const double (&range)[2], double fs, Complex& a, Complex& b)
{
    const double c = std::cos (angle / 2.0);
    const double s = std::sin (angle / 2.0);

    const wdsp::RangeFilters filters (range, fs);
    const Complex lowLow = filters.lowEdgeOn ? squared (filters.lowEdgeLowPass, f, fs) : 0.0;
    const Complex lowHigh = filters.lowEdgeOn ? squared (filters.lowEdgeHighPass, f, fs) : 1.0;
    const Complex highLow = filters.highEdgeOn ? squared (filters.highEdgeLowPass, f, fs) : 1.0;
    const Complex highHigh = filters.highEdgeOn ? squared (filters.highEdgeHighPass, f, fs) : 0.0;

    // Below and above the range, and the in-range part weighted by the cosine,
    // pass branch A; only the sine part passes branch B, with opposite signs.
    const Complex p = lowLow * (highLow + highHigh) + lowHigh * highHigh + c * lowHigh * highLow;
    const Complex q = s * wdsp::hilbertBranchBResponse (f, fs) * lowHigh * highLow;
    const Complex branchA = wdsp::hilbertBranchAResponse (f, fs);
    a = p * branchA + q;
    b = p * branchA - q;
}

void SpreadView::inPhaseResponse (double f, double angle, const double (&range)[2], double fs, Complex& a, Complex& b)
{
    double weights[wdsp::numThirdOctaveBands];
    wdsp::computeRangeWeights (range, fs, weights);
    const Complex x = std::tan (angle / 2.0) * decorrelatorSum (f, fs, weights, 0.6 * range[0]);
    a = 1.0 - x;
    b = 1.0 + x;
}

void SpreadView::splitResponse (const wdsp::CrossoverNetwork& network, double f, const double (&rotationAngles)[maxSections],
                                const double (&inPhaseAngles)[maxSections], bool anyRotating, Complex& a, Complex& b)
{
    const int n = network.numCrossovers;
    const double fs = network.sampleRate;

    // Weights of the network's bands: the sub-band below the lowest edge first.
    double gains[maxSections] {};
    double cosines[maxSections + 1] { 1.0 };
    double sines[maxSections + 1] { 0.0 };
    for (int i = 0; i <= n; ++i)
    {
        gains[i] = std::tan (inPhaseAngles[i] / 2.0);
        cosines[i + 1] = std::cos (rotationAngles[i] / 2.0);
        sines[i + 1] = std::sin (rotationAngles[i] / 2.0);
    }

    double weights[wdsp::numThirdOctaveBands];
    network.mixBandWeights (gains, weights);

    // The decorrelator's high-pass sits below the lowest section that widens in phase.
    double highPassHz = 12.0;
    for (int i = 0; i <= n; ++i)
    {
        if (gains[i] > 0.0)
        {
            highPassHz = 0.6 * (i == 0 ? 20.0 : network.frequencies[i - 1]);
            break;
        }
    }

    const Complex sum = decorrelatorSum (f, fs, weights, highPassHz);
    const Complex aIn = 1.0 - sum;
    const Complex bIn = 1.0 + sum;
    if (! anyRotating)
    {
        a = aIn;
        b = bIn;
        return;
    }

    const Complex cosinePart = sectionBandResponse (network, f, cosines);
    const Complex sinePart = sectionBandResponse (network, f, sines);
    const Complex branchA = wdsp::hilbertBranchAResponse (f, fs);
    const Complex branchB = wdsp::hilbertBranchBResponse (f, fs);
    a = aIn * cosinePart * branchA + sinePart * branchB;
    b = bIn * cosinePart * branchA - sinePart * branchB;
}

SpreadView::Complex SpreadView::sectionBandResponse (const wdsp::CrossoverNetwork& network, double f, const double* weights)
{
    const int n = network.numCrossovers;
    const double fs = network.sampleRate;

    // Band m (0..n) is split off at edge m by its low-pass pair, after the
    // high-pass pairs of the edges below, and then passes the all-passes of
    // the edges above; band n + 1 is what the last high-pass pair leaves.
    Complex result = 0.0;
    Complex highPasses = 1.0;
    for (int m = 0; m <= n; ++m)
    {
        Complex band = squared (network.lowPass[m], f, fs) * highPasses;
        for (int k = m + 1; k <= n; ++k)
            band *= network.allPass[k].response (f, fs);
        result += weights[m] * band;
        highPasses *= squared (network.highPass[m], f, fs);
    }
    return result + weights[n + 1] * highPasses;
}

void SpreadView::updateResponse()
{
    const double low = std::min (10000.0, std::max (20.0, static_cast<double> (rangeLow)));
    const double range[2] = { low, std::max (2.0 * low, juce::jlimit (20.0, 20000.0, static_cast<double> (rangeHigh))) };
    const double angle = bypassed ? 0.0 : widthAngle;
    const double fs = sampleRate;

    wdsp::CrossoverNetwork network;
    double rotationAngles[maxSections] {};
    double inPhaseAngles[maxSections] {};
    bool anyRotating = false;
    if (splitMode)
    {
        const int n = crossoverCount();
        double frequencies[maxCrossovers] {};
        std::copy (crossoverHz.begin(), crossoverHz.end(), frequencies);
        network.design (frequencies, n, fs);
        std::copy (network.frequencies, network.frequencies + n, designedCrossoverHz.begin());

        for (int i = 0; i <= n; ++i)
        {
            const auto section = static_cast<size_t> (i);
            (sectionInPhase[section] ? inPhaseAngles : rotationAngles)[i] = bypassed ? 0.0 : sectionAngle[section];
            anyRotating = anyRotating || (sectionOn[section] && ! sectionInPhase[section]);
        }
    }

    // Energies of both outputs and their cross term, three points per bin.
    std::array<double, numBins> energyA {}, energyB {}, cross {};
    for (int k = 0; k < numBins; ++k)
    {
        for (int step = -1; step <= 1; ++step)
        {
            const double f = std::min (0.49 * fs, 20.0 * std::pow (1000.0, (k + 0.5 + step / 3.0) / numBins));
            Complex a, b;
            if (splitMode)
                splitResponse (network, f, rotationAngles, inPhaseAngles, anyRotating, a, b);
            else if (inPhase)
                inPhaseResponse (f, angle, range, fs, a, b);
            else
                rotationResponse (f, angle, range, fs, a, b);

            const auto bin = static_cast<size_t> (k);
            energyA[bin] += std::norm (a) / 3.0;
            energyB[bin] += std::norm (b) / 3.0;
            cross[bin] += std::real (a * std::conj (b)) / 3.0;
        }
    }

    // Over five neighbouring bins (fewer at the ends): the angle between the
    // outputs, 1.0 at 90 degrees, and its lean towards the louder output.
    for (int k = 0; k < numBins; ++k)
    {
        double sa = 0.0, sb = 0.0, sx = 0.0;
        for (int m = std::max (0, k - 2); m <= std::min (numBins - 1, k + 2); ++m)
        {
            sa += energyA[(size_t) m];
            sb += energyB[(size_t) m];
            sx += cross[(size_t) m];
        }

        const auto bin = static_cast<size_t> (k);
        const double total = sa + sb;
        if (! (total > 0.0))
        {
            // Nothing comes out at all: no width.
            curveUpper[bin] = curveLower[bin] = 0.0f;
            continue;
        }

        const double c = juce::jlimit (-1.0, 1.0, sx / std::sqrt (std::max (sa * sb, 1e-18)));
        const double t = std::acos (c) / (juce::MathConstants<double>::pi / 2.0);
        curveUpper[bin] = static_cast<float> (t * std::sqrt (2.0 * sa / total));
        curveLower[bin] = static_cast<float> (t * std::sqrt (2.0 * sb / total));
    }
}
