#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace tovin::test
{
// A stereo signal as two float vectors, the form the engine takes.
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n = 0) : left (n), right (n) {}
    size_t size() const { return left.size(); }
};

// Gaussian noise (0.2 rms per component) whose channels have the given correlation.
inline Stereo correlatedNoise (size_t n, double correlation, unsigned seed = 11)
{
    std::mt19937 gen (seed);
    std::normal_distribution<double> dist (0.0, 0.2);
    const double a = std::sqrt ((1.0 + correlation) / 2.0), b = std::sqrt ((1.0 - correlation) / 2.0);
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double m = dist (gen), d = dist (gen);
        s.left[i] = (float) (a * m + b * d);
        s.right[i] = (float) (a * m - b * d);
    }
    return s;
}
} // namespace tovin::test
