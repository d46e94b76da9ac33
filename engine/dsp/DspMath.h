#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace wdsp
{
inline constexpr double pi = 3.14159265358979323846;

// The unit delay z^-1 = exp(-j 2 pi f / fs) at which every response of the
// engine's filters is evaluated (f and fs in Hz).
inline std::complex<double> unitDelayAt (double f, double fs)
{
    const double omega = -2.0 * pi * f / fs;
    return { std::cos (omega), std::sin (omega) };
}

// A sample computed in double precision as a float: values beyond the float
// range (finite input near the float maximum, widened) are held at its ends
// instead of turning into infinities.
inline float toFloatSample (double v)
{
    constexpr double largest = std::numeric_limits<float>::max();
    return (float) std::clamp (v, -largest, largest);
}
} // namespace wdsp
