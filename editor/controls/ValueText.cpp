#include "editor/controls/ValueText.h"

#include <cstdlib>

namespace zel
{
juce::String frequencyText (double hz)
{
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz));
    if (hz >= 9950.0)
        return juce::String (juce::roundToInt (hz / 1000.0)) + "k";
    return juce::String (hz / 1000.0, 1).replace (".0", "") + "k";
}

juce::String rangeText (double lowHz, double highHz)
{
    static const juce::String separator = juce::String::fromUTF8 (" \xe2\x80\xba ");
    return frequencyText (lowHz) + separator + frequencyText (highHz);
}

juce::String correlationText (float correlation)
{
    // Sign and digits from the same rounded hundredths, so that the sign of
    // a value that prints as zero cannot disagree with its digits.
    const int hundredths = juce::roundToInt (juce::jlimit (-1.0f, 1.0f, correlation) * 100.0f);
    return (hundredths < 0 ? "-" : "+") + juce::String (std::abs (hundredths) / 100.0, 2);
}
} // namespace zel
