#pragma once

#include <complex>

namespace wdsp
{
// The all-pass Hilbert pair. Each branch is four stages (a - z^-2) / (1 - a z^-2);
// branch A is additionally delayed by one sample. Both have unit gain, and
// branch B leads branch A by 90 degrees (within 0.71 degrees from 22 Hz to
// 23978 Hz at 48 kHz; the band scales with the sample rate).
inline constexpr int hilbertStages = 4;
inline constexpr double hilbertCoefficientsA[hilbertStages] = { 0.47940086558884, 0.8762184935393101,
                                                                0.9765975895081993, 0.9974992559355491 };
inline constexpr double hilbertCoefficientsB[hilbertStages] = { 0.16175849836770106, 0.7330289323414905,
                                                                0.9453497003291133, 0.9905991566845292 };

// Runs x through the four stages of one branch (without branch A's delay) and
// returns the output. stages[k] = {x1, x2, y1, y2} of stage k: its last two
// inputs and outputs. Real-time safe.
inline double processHilbertBranch (const double (&coefficients)[hilbertStages],
                                    double (&stages)[hilbertStages][4], double x) noexcept
{
    for (int k = 0; k < hilbertStages; ++k)
    {
        auto& s = stages[k];
        const double y = coefficients[k] * (x + s[3]) - s[1];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        x = y;
    }
    return x;
}

// Complex responses of the two branches at f Hz (branch A including its delay).
std::complex<double> hilbertBranchAResponse (double f, double fs);
std::complex<double> hilbertBranchBResponse (double f, double fs);
} // namespace wdsp
