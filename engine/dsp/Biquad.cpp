/*
 * Evaluates a section's transfer function at one frequency on the unit circle.
 */
#include "dsp/Biquad.h"

#include "dsp/DspMath.h"

namespace wdsp
{
std::complex<double> Biquad::response (double f, double fs) const
{
    // With a negative angle, z1 is z^-1 and z2 is z^-2.
    const double omega = -2.0 * pi * f / fs;
    const std::complex<double> z1 (std::cos (omega), std::sin (omega));
    const std::complex<double> z2 (std::cos (2.0 * omega), std::sin (2.0 * omega));
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}
} // namespace wdsp
