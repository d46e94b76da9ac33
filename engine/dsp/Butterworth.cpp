/*
 * Builds low-pass, high-pass and all-pass biquads from one shared Butterworth denominator.
 */
#include "dsp/Butterworth.h"

#include "dsp/DspMath.h"

#include <algorithm>

namespace wdsp
{
namespace
{
// Both sections share the denominator; sign picks the numerator:
// +1 gives the low-pass, -1 the high-pass.
Biquad butterworth (double fe, double fs, double sign)
{
    // Limiting the corner to 0.45 fs keeps w below 0.9 pi; at fs 48000 fe is capped at 21600 Hz.
    const double w = 2.0 * pi * std::min (0.45 * fs, fe) / fs;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double a0 = 1.0 + alpha;
    const double edge = (1.0 - sign * cosW) / 2.0 / a0;
    return { edge, sign * 2.0 * edge, edge, -2.0 * cosW / a0, (1.0 - alpha) / a0 };
}
} // namespace

Biquad butterworthLowPass (double fe, double fs) { return butterworth (fe, fs, 1.0); }

Biquad butterworthHighPass (double fe, double fs) { return butterworth (fe, fs, -1.0); }

Biquad crossoverAllPass (double fe, double fs)
{
    const auto lp = butterworthLowPass (fe, fs);
    // Mirroring the denominator into the numerator gives unit magnitude at every frequency.
    return { lp.a2, lp.a1, 1.0, lp.a1, lp.a2 };
}
} // namespace wdsp
