#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

namespace tovin::test
{
// Feeds cos(2 pi f n / fs) through a per-sample filter and returns the largest
// deviation of its output from what the complex response h predicts,
// Re(h exp(j 2 pi f n / fs)), over measureSamples samples after settleSamples.
template <typename Step>
double deviationFromResponse (Step&& step, std::complex<double> h, double f, double fs,
                              int settleSamples = 96000, int measureSamples = 4000)
{
    double worst = 0.0;
    for (int n = 0; n < settleSamples + measureSamples; ++n)
    {
        const double phase = 2.0 * 3.14159265358979323846 * f * n / fs;
        const double y = step (std::cos (phase));
        if (n >= settleSamples)
            worst = std::max (worst, std::abs (y - std::real (h * std::polar (1.0, phase))));
    }
    return worst;
}
} // namespace tovin::test
