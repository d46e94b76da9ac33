#pragma once

namespace wdsp
{
// The linear-phase processing road. This holds the sizes that fix its delay;
// the convolution and the filter-design worker live here as well.
class LinearPath
{
public:
    LinearPath() = default;
    LinearPath (const LinearPath&) = delete;
    LinearPath& operator= (const LinearPath&) = delete;

    // Sizes for a rate and quality (0 "Low latency", non-zero "High").
    // k = 1 up to 66 kHz, 2 up to 132 kHz, 4 above (both comparisons strict).
    struct Sizes
    {
        int partitionSize; // P = 128 k
        int halfLength;    // M = 1024 k - 1 (low) or 4096 k - 1 (high): centre tap of every FIR
        int firLength;     // 2 M + 1
        int numPartitions; // (firLength - 1 + P) / P

        // Total delay of the path in samples: M + P.
        int latency() const { return halfLength + partitionSize; }
    };
    static Sizes sizesFor (double sampleRate, int quality);

    // Sizes everything for the rate and quality. Message thread or a host
    // thread, never while a chunk runs the path.
    void prepare (double newSampleRate, int quality);

    double sampleRate = 48000.0;
    int partitionSize = 128;
    int halfLength = 4095;
    int firLength = 8191;
    int numPartitions = 65;
};
} // namespace wdsp
