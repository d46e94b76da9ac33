/*
 * Evaluates the two Hilbert branches' responses in closed form, as the product of each branch's
 * four stage responses at z^-2.
 */
#include "dsp/Hilbert.h"

#include "dsp/DspMath.h"

namespace wdsp
{
namespace
{
std::complex<double> branchResponse (const double (&coefficients)[hilbertStages], std::complex<double> start,
                                     std::complex<double> z1)
{
    // z^-2 is the square of z1, computed from its real and imaginary parts.
    const std::complex<double> z2 (z1.real() * z1.real() - z1.imag() * z1.imag(), 2.0 * z1.imag() * z1.real());
    auto r = start;
    for (const double a : coefficients)
        r *= (a - z2) / (1.0 - a * z2);
    return r;
}
} // namespace

std::complex<double> hilbertBranchAResponse (double f, double fs)
{
    const auto z1 = unitDelayAt (f, fs);
    // Starting the product at z1 folds in branch A's one-sample delay.
    return branchResponse (hilbertCoefficientsA, z1, z1);
}

std::complex<double> hilbertBranchBResponse (double f, double fs)
{
    // Branch B has no extra delay, so its product starts at 1.
    return branchResponse (hilbertCoefficientsB, 1.0, unitDelayAt (f, fs));
}
} // namespace wdsp
