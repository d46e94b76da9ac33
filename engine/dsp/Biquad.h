#pragma once

#include <complex>

namespace wdsp
{
// One second-order section:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
// Default-constructed it is the identity section (b0 = 1, the rest 0).
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    // Complex response at f Hz for sample rate fs, with z^-1 = exp(-j 2 pi f / fs).
    std::complex<double> response (double f, double fs) const;

    // One sample in transposed direct form II. state points at the section's
    // two state values {s1, s2}. Real-time safe.
    double process (double x, double* state) const noexcept
    {
        const double y = b0 * x + state[0];
        state[0] = b1 * x - a1 * y + state[1];
        state[1] = b2 * x - a2 * y;
        return y;
    }

    // The section applied twice in cascade (a "pair"), each pass with its own
    // two state values: state[0] for the first pass, state[1] for the second.
    double processTwice (double x, double (&state)[2][2]) const noexcept
    {
        return process (process (x, state[0]), state[1]);
    }
};
} // namespace wdsp
