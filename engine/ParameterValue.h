#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace params
{
// Reads the "value" text of a saved PARAM element (a state chunk or a preset
// file). Only a plain decimal number that is finite as a float is accepted;
// NaN, infinities, out-of-range magnitudes, words and empty text give nothing,
// so such a value can never reach a parameter.
std::optional<float> parseFiniteValue (const juce::String& text);
} // namespace params
