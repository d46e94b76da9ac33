#pragma once

#include <complex>

namespace wdsp
{
// Transposed direct form II for any record with coefficients b0, b1, b2, a1,
// a2 (scalars, or vectors holding one copy per signal) and any sample type.
template <typename Section, typename T>
T runSection (const Section& s, T x, T* state) noexcept
{
    const T y = s.b0 * x + state[0];
    state[0] = s.b1 * x - s.a1 * y + state[1];
    state[1] = s.b2 * x - s.a2 * y;
    return y;
}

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
    // two state values {s1, s2}. T is double, or a vector of doubles that runs
    // several signals through the same section at once. Real-time safe.
    template <typename T>
    T process (T x, T* state) const noexcept
    {
        return runSection (*this, x, state);
    }

    // The section applied twice in cascade (a "pair"), each pass with its own
    // two state values: state[0] for the first pass, state[1] for the second.
    template <typename T>
    T processTwice (T x, T (&state)[2][2]) const noexcept
    {
        return process (process (x, state[0]), state[1]);
    }
};
} // namespace wdsp
