#include "dsp/LinearPath.h"

namespace wdsp
{
LinearPath::Sizes LinearPath::sizesFor (double rate, int quality)
{
    const int k = rate > 132000.0 ? 4 : (rate > 66000.0 ? 2 : 1);
    Sizes s {};
    s.partitionSize = 128 * k;
    s.halfLength = (quality == 0 ? 1024 : 4096) * k - 1;
    s.firLength = 2 * s.halfLength + 1;
    s.numPartitions = (s.firLength - 1 + s.partitionSize) / s.partitionSize;
    return s;
}

void LinearPath::prepare (double newSampleRate, int quality)
{
    const Sizes s = sizesFor (newSampleRate, quality);
    sampleRate = newSampleRate;
    partitionSize = s.partitionSize;
    halfLength = s.halfLength;
    firLength = s.firLength;
    numPartitions = s.numPartitions;
}
} // namespace wdsp
