#include "engine/StateGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace stateguard
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!", as the framework writes it

// An exponent beyond any number of digits a text within maxTextBytes can
// hold: larger ones read the same, and the framework's reading of the
// exponent cannot overflow.
constexpr long maxExponent = 9999999;
static_assert (maxExponent > (long) maxTextBytes);

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit (char c) { return c >= '0' && c <= '9'; }
bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameCharacter (char c) { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

int hexDigitValue (char c)
{
    if (isDigit (c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [&] (char x, char y) { return lower (x) == lower (y); });
}

void appendUtf8 (std::string& out, juce::uint32 c)
{
    char bytes[4];
    const auto length = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) c);
    juce::CharPointer_UTF8 (bytes).write ((juce::juce_wchar) c);
    out.append (bytes, length);
}

// One element's start tag: its name and the two attributes a state uses.
struct Tag
{
    std::string_view name;
    std::optional<std::string> id, value;
    bool selfClosing = false;
};

// Reads the text front to back; every step checks the end first.
class Reader
{
public:
    Reader (const char* text, size_t size) : p (text), end (std::find (text, text + size, '\0')) {}

    // The whole text; calls onChild with each child element of the root.
    template <typename OnChild>
    bool document (std::string_view rootType, OnChild&& onChild)
    {
        skip ("\xef\xbb\xbf");
        if (skip ("<?xml") && ! declaration())
            return false;

        Tag root;
        if (! skipMisc() || ! startTag (root) || ! equalsIgnoringAsciiCase (root.name, rootType))
            return false;

        // The names of the open elements: the root and at most one child.
        std::string_view open[2] = { root.name, {} };
        int depth = root.selfClosing ? 0 : 1;
        while (depth > 0)
        {
            if (p == end)
                return false;

            if (*p == '&')
            {
                if (! reference (scratch))
                    return false;
            }
            else if (*p != '<')
            {
                ++p;
            }
            else if (skip ("<!--"))
            {
                if (! commentRest())
                    return false;
            }
            else if (skip ("</"))
            {
                std::string_view name;
                if (! readName (name) || name != open[depth - 1])
                    return false;
                skipSpace();
                if (! skip (">"))
                    return false;
                --depth;
            }
            else
            {
                Tag child;
                if (depth == 2 || ! startTag (child))
                    return false;
                onChild (child);
                if (! child.selfClosing)
                    open[depth++] = child.name;
            }
        }

        return skipMisc() && p == end;
    }

private:
    bool skip (std::string_view s)
    {
        if ((size_t) (end - p) < s.size() || std::memcmp (p, s.data(), s.size()) != 0)
            return false;
        p += s.size();
        return true;
    }

    bool skipSpace()
    {
        const auto start = p;
        while (p != end && isSpace (*p))
            ++p;
        return p != start;
    }

    // After "<!--": up to and past the comment's end.
    bool commentRest()
    {
        constexpr std::string_view close = "-->";
        const auto found = std::search (p, end, close.begin(), close.end());
        if (found == end)
            return false;
        p = found + close.size();
        return true;
    }

    // White space and comments.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (! skip ("<!--"))
                return true;
            if (! commentRest())
                return false;
        }
    }

    bool readName (std::string_view& name)
    {
        const auto start = p;
        if (p == end || ! isNameStart (*p))
            return false;
        while (p != end && isNameCharacter (*p))
            ++p;
        name = std::string_view (start, (size_t) (p - start));
        return true;
    }

    // After '&': a predefined entity or a character reference, appended to out.
    bool reference (std::string& out)
    {
        ++p;
        static constexpr std::pair<std::string_view, char> predefined[] = {
            { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' },
        };
        for (const auto& [name, character] : predefined)
            if (skip (name))
            {
                out += character;
                return true;
            }

        if (! skip ("#"))
            return false;

        const bool hex = skip ("x");
        const int base = hex ? 16 : 10;
        // The framework's parser reads no more digits than these (it never
        // writes leading zeros) and makes something else of a longer reference.
        const int maxDigits = hex ? 8 : 12;
        juce::uint32 code = 0;
        int digits = 0;
        for (; p != end && *p != ';'; ++p, ++digits)
        {
            const int digit = hex ? hexDigitValue (*p) : (isDigit (*p) ? *p - '0' : -1);
            if (digit < 0 || digits == maxDigits)
                return false;
            code = code * (juce::uint32) base + (juce::uint32) digit;
            if (code > 0x10ffff)
                return false;
        }

        if (! skip (";") || digits == 0 || code == 0 || (code >= 0xd800 && code <= 0xdfff))
            return false;
        appendUtf8 (out, code);
        return true;
    }

    // A quoted attribute value, its references replaced.
    bool attributeValue (std::string& value)
    {
        value.clear();
        if (p == end || (*p != '"' && *p != '\''))
            return false;

        const char quote = *p++;
        for (;;)
        {
            if (p == end || *p == '<')
                return false;
            if (*p == quote)
            {
                ++p;
                return true;
            }
            if (*p == '&')
            {
                if (! reference (value))
                    return false;
            }
            else
            {
                value += *p++;
            }
        }
    }

    // Attributes, each after white space, up to and past close (or past
    // "/>" when the tag may close itself). The id and value attributes go to
    // tag; any other is checked and dropped.
    bool attributes (Tag& tag, std::string_view close, bool selfClosable)
    {
        for (;;)
        {
            const bool spaced = skipSpace();
            if (skip (close))
                return true;
            if (selfClosable && skip ("/>"))
            {
                tag.selfClosing = true;
                return true;
            }

            std::string_view name;
            if (! spaced || ! readName (name))
                return false;
            skipSpace();
            if (! skip ("="))
                return false;
            skipSpace();
            if (! attributeValue (scratch))
                return false;

            auto* kept = name == "id" ? &tag.id : name == "value" ? &tag.value : nullptr;
            if (kept != nullptr)
            {
                if (kept->has_value())
                    return false;
                *kept = scratch;
            }
        }
    }

    // After "<?xml": the rest of the declaration.
    bool declaration()
    {
        Tag ignored;
        return p != end && isSpace (*p) && attributes (ignored, "?>", false);
    }

    // A start tag, "<name ...>" or "<name .../>".
    bool startTag (Tag& tag)
    {
        return skip ("<") && readName (tag.name) && attributes (tag, ">", true);
    }

    const char* p;
    const char* const end;
    std::string scratch;
};
} // namespace

std::optional<float> parseFiniteValue (const char* text, size_t size)
{
    const char* p = text;
    const char* const end = text + size;
    const auto at = [&] (const char* q) { return q < end ? *q : '\0'; };

    while (isSpace (at (p)) || at (p) == '\v' || at (p) == '\f')
        ++p;

    // The number as the framework's reader takes it, with the exponent
    // limited and always given, so that its reading cannot overflow.
    std::string number;
    if (at (p) == '-' || at (p) == '+')
        number += *p++;
    if (! isDigit (at (p)) && ! (at (p) == '.' && isDigit (at (p + 1))))
        return {};

    const auto mantissa = p;
    while (isDigit (at (p)))
        ++p;
    if (at (p) == '.')
        for (++p; isDigit (at (p));)
            ++p;
    number.append (mantissa, p);
    // Zero is zero whatever its exponent.
    const bool zero = std::all_of (mantissa, p, [] (char c) { return c == '0' || c == '.'; });

    long exponent = 0;
    bool negativeExponent = false;
    if (at (p) == 'e' || at (p) == 'E')
    {
        auto q = p + 1;
        negativeExponent = at (q) == '-';
        if (at (q) == '-' || at (q) == '+')
            ++q;
        for (; isDigit (at (q)); ++q)
            exponent = zero ? 0 : std::min (maxExponent, exponent * 10 + (at (q) - '0'));
    }
    number += negativeExponent ? "e-" : "e";
    number += std::to_string (exponent);

    auto reading = juce::CharPointer_UTF8 (number.c_str());
    const double value = juce::CharacterFunctions::readDoubleValue (reading);
    if (! (std::abs (value) <= (double) std::numeric_limits<float>::max()))
        return {};
    return (float) value;
}

std::optional<float> parseFiniteValue (const juce::String& text)
{
    return parseFiniteValue (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::optional<Reading> readText (const char* text, size_t size, const juce::AudioProcessorValueTreeState& apvts)
{
    if (text == nullptr || size > maxTextBytes)
        return {};

    std::map<std::string, size_t, std::less<>> indexOfId;
    for (auto* p : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            indexOfId.emplace (ranged->getParameterID().toStdString(), indexOfId.size());

    Reading reading;
    reading.values.resize (indexOfId.size());
    const auto onChild = [&] (const Tag& child)
    {
        const auto number = child.value.has_value() ? parseFiniteValue (child.value->data(), child.value->size()) : std::nullopt;
        if (child.value.has_value() && ! number.has_value() && equalsIgnoringAsciiCase (child.name, "PARAM"))
            reading.unusablePresetValue = true;

        // Later children win, and a value that is not a number is skipped.
        if (child.id.has_value() && number.has_value())
            if (const auto found = indexOfId.find (*child.id); found != indexOfId.end())
                reading.values[found->second] = number;
    };

    const auto rootType = apvts.state.getType().toString().toStdString();
    if (! Reader (text, size).document (rootType, onChild))
        return {};
    return reading;
}

std::optional<juce::ValueTree> readState (const char* text, size_t size, const juce::AudioProcessorValueTreeState& apvts,
                                          Source source)
{
    const auto reading = readText (text, size, apvts);
    if (! reading.has_value() || (source == Source::presetFile && reading->unusablePresetValue))
        return {};

    juce::ValueTree state (apvts.state.getType());
    size_t i = 0;
    for (auto* p : apvts.processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto& id = parameter->getParameterID();
            const auto& given = reading->values[i++];
            // The parameter limits and snaps what it is given: the tree holds
            // the same number, so that the next saved state is what plays.
            const float value = given.has_value() ? parameter->convertFrom0to1 (parameter->convertTo0to1 (*given))
                                                  : apvts.getRawParameterValue (id)->load();
            state.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
        }
    return state;
}

std::optional<juce::ValueTree> readHostState (const void* block, int sizeInBytes, const juce::AudioProcessorValueTreeState& apvts)
{
    if (block == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (block) != stateMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block, 4));
    if (length <= 0)
        return {};

    return readState (static_cast<const char*> (block) + 8, (size_t) std::min (sizeInBytes - 8, length), apvts, Source::hostState);
}
} // namespace stateguard
