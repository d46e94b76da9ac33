#pragma once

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
} // namespace tovin::test
