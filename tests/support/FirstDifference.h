#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tovin::test
{
// The first sample at which the first two channels of two renders of one
// length differ; their length when none does.
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (! juce::exactlyEqual (a.getSample (ch, i), b.getSample (ch, i)))
                return i;
    return a.getNumSamples();
}
} // namespace tovin::test
