#pragma once

#include <cmath>
#include <complex>

namespace wdsp
{
inline constexpr double pi = 3.14159265358979323846;

// Two signals processed side by side (left and right) in one SSE2 register.
using DoublePair = double __attribute__ ((vector_size (16)));

// The unit delay z^-1 = exp(-j 2 pi f / fs) at which every response of the
// engine's filters is evaluated (f and fs in Hz).
inline std::complex<double> unitDelayAt (double f, double fs)
{
    const double omega = -2.0 * pi * f / fs;
    return { std::cos (omega), std::sin (omega) };
}
} // namespace wdsp
