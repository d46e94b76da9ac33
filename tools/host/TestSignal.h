#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace host
{
// A deterministic stereo test signal: noise shared by both channels with a
// little independent noise on each, plus three tones; peaks stay below -8 dBFS.
// Header-only so that tools built on the plug-in's own code can play it too.
inline juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds)
{
    struct Tone
    {
        double hz, left, right;
    };
    // A bass tone in the middle, a mid tone to the left, a high tone to the right.
    constexpr Tone tones[] = { { 110.0, 0.10, 0.10 }, { 440.0, 0.08, 0.05 }, { 2500.0, 0.03, 0.05 } };
    constexpr juce::int64 testSignalSeed = 0x7091;

    const int length = juce::roundToInt (sampleRate * seconds);
    juce::AudioBuffer<float> signal (2, length);
    juce::Random random (testSignalSeed);
    const auto bipolar = [&random] { return 2.0f * random.nextFloat() - 1.0f; };

    for (int i = 0; i < length; ++i)
    {
        const float shared = 0.12f * bipolar();
        float left = shared + 0.03f * bipolar();
        float right = shared + 0.03f * bipolar();

        for (const auto& tone : tones)
        {
            const double s = std::sin (juce::MathConstants<double>::twoPi * tone.hz * i / sampleRate);
            left += (float) (tone.left * s);
            right += (float) (tone.right * s);
        }

        signal.setSample (0, i, left);
        signal.setSample (1, i, right);
    }

    return signal;
}
} // namespace host
