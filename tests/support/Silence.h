#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace tovin::test
{
// The longest run of samples, from start on, at which both of the first two
// channels are exactly 0.
inline int longestSilence (const juce::AudioBuffer<float>& audio, int start = 0)
{
    int longest = 0, run = 0;
    for (int i = start; i < audio.getNumSamples(); ++i)
    {
        run = juce::exactlyEqual (audio.getSample (0, i), 0.0f) && juce::exactlyEqual (audio.getSample (1, i), 0.0f) ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}
} // namespace tovin::test
