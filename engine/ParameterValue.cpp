#include "engine/ParameterValue.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace params
{
std::optional<float> parseFiniteValue (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();

    // from_chars is independent of the locale and accepts no leading '+'
    // and no surrounding text; the whole text must be the number.
    double value = 0.0;
    const auto [last, error] = std::from_chars (begin, end, value, std::chars_format::general);
    if (begin == end || error != std::errc() || last != end)
        return std::nullopt;

    const auto single = static_cast<float> (value);
    if (! std::isfinite (value) || ! std::isfinite (single))
        return std::nullopt;

    return single;
}
} // namespace params
