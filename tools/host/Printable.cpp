#include "host/Printable.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace host
{
namespace
{
// The well-formed UTF-8 sequences of more than one byte: per range of lead
// bytes, the sequence's length and the range its second byte must fall in
// (which leaves out the overlong forms, the surrogates and the code points
// past U+10FFFF); every later byte is one from 0x80 to 0xbf.
struct Lead
{
    unsigned char first, last;
    size_t length;
    unsigned char low, high;
};

constexpr Lead leads[] = {
    { 0xc2, 0xdf, 2, 0x80, 0xbf }, { 0xe0, 0xe0, 3, 0xa0, 0xbf }, { 0xe1, 0xec, 3, 0x80, 0xbf },
    { 0xed, 0xed, 3, 0x80, 0x9f }, { 0xee, 0xef, 3, 0x80, 0xbf }, { 0xf0, 0xf0, 4, 0x90, 0xbf },
    { 0xf1, 0xf3, 4, 0x80, 0xbf }, { 0xf4, 0xf4, 4, 0x80, 0x8f },
};

unsigned char byteAt (std::string_view bytes, size_t i)
{
    return (unsigned char) bytes[i];
}

// The length of the valid multibyte sequence at the start of bytes, or 0.
size_t sequenceLength (std::string_view bytes)
{
    const auto lead = byteAt (bytes, 0);
    const auto* found = std::find_if (std::begin (leads), std::end (leads),
                                      [lead] (const Lead& l) { return lead >= l.first && lead <= l.last; });
    if (found == std::end (leads) || bytes.size() < found->length)
        return 0;
    if (byteAt (bytes, 1) < found->low || byteAt (bytes, 1) > found->high)
        return 0;
    for (size_t i = 2; i < found->length; ++i)
        if (byteAt (bytes, i) < 0x80 || byteAt (bytes, i) > 0xbf)
            return 0;
    return found->length;
}

void appendEscaped (std::string& text, unsigned char byte)
{
    constexpr char digits[] = "0123456789abcdef";
    text += "\\x";
    text += digits[byte >> 4];
    text += digits[byte & 0x0f];
}
} // namespace

std::string printable (std::string_view bytes)
{
    constexpr std::pair<unsigned char, const char*> named[] = { { '\n', "\\n" }, { '\r', "\\r" }, { '\t', "\\t" } };
    std::string text;
    for (size_t i = 0; i < bytes.size();)
    {
        const auto byte = byteAt (bytes, i);
        const size_t length = byte < 0x80 ? 1 : sequenceLength (bytes.substr (i));
        // C0 controls, DEL, and the C1 controls U+0080 to U+009F (0xc2 0x80 to 0xc2 0x9f).
        const bool control = byte < 0x20 || byte == 0x7f || (byte == 0xc2 && length == 2 && byteAt (bytes, i + 1) < 0xa0);
        const auto* escape = std::find_if (std::begin (named), std::end (named), [byte] (const auto& n) { return n.first == byte; });
        if (length > 0 && ! control)
        {
            text.append (bytes.substr (i, length));
            i += length;
        }
        else if (escape != std::end (named))
        {
            text += escape->second;
            ++i;
        }
        else
        {
            for (const auto end = i + std::max (length, size_t { 1 }); i < end; ++i)
                appendEscaped (text, byteAt (bytes, i));
        }
    }
    return text;
}

juce::String shown (const std::filesystem::path& path)
{
#if JUCE_WINDOWS
    const auto bytes = path.u8string();
#else
    const auto& bytes = path.native();
#endif
    return juce::String::fromUTF8 (printable (bytes).c_str());
}
} // namespace host
