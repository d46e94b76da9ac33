#pragma once

#include <juce_core/juce_core.h>

// Short value texts shared by the window, the section cards and the view.
namespace zel
{
// A frequency without unit: whole hertz below 1 kHz ("20", "1000" for 999.6),
// kilohertz with one decimal up to 9.95 kHz, a trailing ".0" dropped ("1k",
// "1.5k", "9.9k"), whole kilohertz above ("10k", "20k").
juce::String frequencyText (double hz);

// Two frequencies as a span, as given: "200 › 1.2k".
juce::String rangeText (double lowHz, double highHz);

// A correlation limited to -1..+1 with a sign and two decimals ("+0.25",
// "-1.00"). Anything that rounds to zero reads "+0.00", never "-0.00".
juce::String correlationText (float correlation);
} // namespace zel
