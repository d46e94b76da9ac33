/*
 * Computes the coefficients of the third-octave decorrelator's per-band band-pass and all-pass
 * filters, and evaluates the decorrelator's complex response in closed form from those same
 * coefficients.
 */
#include "dsp/Decorrelator.h"

#include "dsp/DspMath.h"
#include "dsp/ThirdOctave.h"

#include <algorithm>

namespace wdsp
{
namespace
{
// With the cap, w = 2 pi fc / fs stays at most 0.9 pi, so sin(w), and with it alpha, stays
// positive near Nyquist.
double bandCentre (int band, double fs) { return std::min (0.45 * fs, thirdOctaveFrequency (band)); }
} // namespace

Biquad decorrelatorBandPass (int band, double fs)
{
    const double r = std::pow (2.0, 1.0 / 3.0);
    // (r - 1) / sqrt(r) is a third-octave's width relative to its centre (about 0.232), so Q is
    // 1.2 over that.
    const double q = 1.2 * std::sqrt (r) / (r - 1.0);
    const double w = 2.0 * pi * bandCentre (band, fs) / fs;
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // b1 = 0 and b2 = -b0, so the response is zero at DC and at Nyquist.
    return { alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 };
}

double decorrelatorAllPassCoefficient (int band, double fs)
{
    const double t = std::tan (pi * bandCentre (band, fs) / fs);
    // At a centre of fs / 4, t = 1 and c = 0, so the all-pass reduces to a plain z^-1.
    return (t - 1.0) / (t + 1.0);
}

std::complex<double> decorrelatorResponse (double f, double sampleRate, const double* weights, int firstBand,
                                           const Biquad& highPass)
{
    const auto z1 = unitDelayAt (f, sampleRate);
    std::complex<double> sum = 0.0;
    for (int band = firstBand; band < numThirdOctaveBands; band += 2)
    {
        if (weights[band] == 0.0)
            continue;
        const double c = decorrelatorAllPassCoefficient (band, sampleRate);
        const auto allPass = (c + z1) / (1.0 + c * z1);
        // The sum is negated, as runDecorrelator negates its sum.
        sum -= weights[band] * decorrelatorBandPass (band, sampleRate).response (f, sampleRate) * allPass;
    }
    const auto h = highPass.response (f, sampleRate);
    // The high-pass is squared because the kernel runs it as a pair of identical sections.
    return sum * h * h;
}
} // namespace wdsp
