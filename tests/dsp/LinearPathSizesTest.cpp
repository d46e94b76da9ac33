/*
 * Checks the sizes a rate and quality give. The partition doubles above 66 kHz and again above 132
 * kHz. Quality 1 quadruples the partitions.
 */
#include "dsp/LinearPath.h"

#include <gtest/gtest.h>

namespace
{
struct SizesCase
{
    double sampleRate;
    int quality;
    int partitionSize;
    int halfLength;
    int numPartitions;
    int latency;
};

// Latency is halfLength plus one partition. For example, 1023 + 128 = 1151 and 4095 + 512 = 4607.
constexpr SizesCase sizesCases[] = {
    { 44100.0, 0, 128, 1023, 16, 1151 },   { 48000.0, 1, 128, 4095, 64, 4223 },
    { 66000.0, 0, 128, 1023, 16, 1151 },   { 66000.5, 0, 256, 2047, 16, 2303 },
    { 96000.0, 1, 256, 8191, 64, 8447 },   { 132000.0, 1, 256, 8191, 64, 8447 },
    { 132000.5, 0, 512, 4095, 16, 4607 },  { 192000.0, 1, 512, 16383, 64, 16895 },
};
} // namespace

TEST (LinearPathSizes, FollowTheRateBandsAndQuality)
{
    for (const auto& c : sizesCases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, quality " << c.quality);
        const auto s = wdsp::LinearPath::sizesFor (c.sampleRate, c.quality);
        EXPECT_EQ (s.partitionSize, c.partitionSize);
        EXPECT_EQ (s.halfLength, c.halfLength);
        EXPECT_EQ (s.firLength, 2 * c.halfLength + 1);
        EXPECT_EQ (s.numPartitions, c.numPartitions);
        EXPECT_EQ (s.latency(), c.latency);
    }
}
