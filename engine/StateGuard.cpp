#include "engine/StateGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace stateguard
{
namespace
{
using Pointer = juce::String::CharPointerType;

constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!", as the framework writes it

// The number of bytes of the well-formed UTF-8 sequence at bytes[0], or 0.
// Every continuation byte is checked, so that every way of stepping through
// the decoded text agrees on where each character starts.
int validSequenceLength (const char* bytes, int available)
{
    const auto lead = (juce::uint8) bytes[0];
    const int length = lead < 0x80 ? 1 : lead < 0xc2 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead <= 0xf4 ? 4 : 0;
    if (length == 0 || length > available)
        return 0;

    for (int i = 1; i < length; ++i)
        if (((juce::uint8) bytes[i] & 0xc0) != 0x80)
            return 0;

    // Overlong forms, surrogates and code points above U+10FFFF.
    return juce::CharPointer_UTF8::isValidString (bytes, length) ? length : 0;
}

// The block's text up to its first zero byte, with every byte that does not
// belong to a well-formed UTF-8 sequence replaced by U+FFFD.
juce::String decodeText (const char* bytes, int size)
{
    juce::MemoryOutputStream text ((size_t) size + 1);
    for (int i = 0; i < size && bytes[i] != 0;)
    {
        if (const int length = validSequenceLength (bytes + i, size - i); length > 0)
        {
            text.write (bytes + i, (size_t) length);
            i += length;
        }
        else
        {
            text.write ("\xef\xbf\xbd", 3);
            ++i;
        }
    }
    return text.toUTF8();
}

bool startsWith (Pointer p, const char* prefix)
{
    return p.compareUpTo (juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
}

// Skips what the parser skips as white space: spaces, comments and
// processing instructions. False when one of those is left open.
bool skipSpace (Pointer& p)
{
    for (;;)
    {
        p = p.findEndOfWhitespace();
        const bool comment = startsWith (p, "<!--");
        if (! comment && ! startsWith (p, "<?"))
            return true;

        p += comment ? 4 : 2;
        const char* close = comment ? "-->" : "?>";
        const int end = p.indexOf (juce::CharPointer_ASCII (close));
        if (end < 0)
            return false;
        p += end + (int) std::strlen (close);
    }
}

// A predefined entity or a character reference, as the parser reads them;
// false for anything else (named entities need a document type declaration).
bool skipEntity (Pointer& p)
{
    ++p; // the ampersand
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const int length = (int) std::strlen (name);
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            p += length;
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;

    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    int digits = 0;
    for (; *p != ';'; ++p, ++digits)
        if ((hex ? juce::CharacterFunctions::getHexDigitValue (*p) < 0 : ! p.isDigit()) || digits >= (hex ? 8 : 12))
            return false;

    ++p;
    return digits > 0;
}

// One character of text or of an attribute value, or one entity.
bool skipCharacter (Pointer& p)
{
    if (*p == 0)
        return false;
    if (*p == '&')
        return skipEntity (p);
    ++p;
    return true;
}

bool isNameCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
           || c == '.';
}

bool skipName (Pointer& p)
{
    if (! isNameCharacter (*p))
        return false;
    while (isNameCharacter (*p))
        ++p;
    return true;
}

// From the '<' of an opening tag to just past its end. opened is set when the
// tag opens an element with content, rather than closing itself.
bool skipOpeningTag (Pointer& p, bool& opened)
{
    ++p;
    if (! skipName (p))
        return false;

    for (;;)
    {
        if (! skipSpace (p))
            return false;

        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            opened = false;
            return true;
        }

        if (*p == '>')
        {
            ++p;
            opened = true;
            return true;
        }

        if (! skipName (p) || ! skipSpace (p) || *p != '=')
            return false;
        ++p;
        if (! skipSpace (p))
            return false;

        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;

        for (++p; *p != quote;)
            if (! skipCharacter (p))
                return false;
        ++p;
    }
}
} // namespace

std::optional<float> parseFiniteValue (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    auto start = p;
    if (*start == '-' || *start == '+')
        ++start;
    if (*start == '.')
        ++start;
    if (! start.isDigit())
        return {};

    const double value = juce::CharacterFunctions::readDoubleValue (p);
    if (! (std::abs (value) <= (double) std::numeric_limits<float>::max()))
        return {};
    return (float) value;
}

// Follows the parser's reading of elements without recursion: the same
// markup is skipped in the same places, and anything unusual ends the count.
int elementDepth (const juce::String& xmlText)
{
    auto p = xmlText.getCharPointer();
    if (! skipSpace (p) || *p != '<')
        return -1;

    int open = 0, deepest = 0;
    for (;;)
    {
        // p is at the '<' of an opening tag.
        bool opened = false;
        if (! skipOpeningTag (p, opened))
            return -1;
        deepest = std::max (deepest, open + 1);
        if (opened)
            ++open;

        // The content of the innermost open element, up to its next child.
        for (;;)
        {
            if (open == 0)
                return deepest;
            if (! skipSpace (p) || *p == 0)
                return -1;

            if (*p != '<')
            {
                while (*p != '<')
                    if (! skipCharacter (p))
                        return -1;
                continue;
            }

            if (p[1] == '/')
            {
                const int end = p.indexOf ((juce::juce_wchar) '>');
                if (end < 0)
                    return -1;
                p += end + 1;
                --open;
                continue;
            }

            if (startsWith (p, "<![CDATA["))
            {
                p += 9;
                const int end = p.indexOf (juce::CharPointer_ASCII ("]]>"));
                if (end < 0)
                    return -1;
                p += end + 3;
                continue;
            }

            break; // a child element
        }
    }
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The framework's own reading of the header: magic, then a length that
    // must be positive as a signed number; the text is cut to the block.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxBlockBytes
        || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto text = decodeText (static_cast<const char*> (data) + 8, std::min (sizeInBytes - 8, length));
    const int depth = elementDepth (text);
    if (depth < 1 || depth > maxDepth)
        return {};

    return juce::parseXML (text);
}

juce::ValueTree cleanState (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& apvts)
{
    std::vector<juce::RangedAudioParameter*> parameters;
    std::map<juce::String, size_t> indexOfId;
    for (auto* p : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            indexOfId[ranged->getParameterID()] = parameters.size();
            parameters.push_back (ranged);
        }

    // Later children win, as they would if the framework applied them all.
    std::vector<std::optional<float>> values (parameters.size());
    for (const auto* child : xml.getChildIterator())
        if (const auto found = indexOfId.find (child->getStringAttribute ("id")); found != indexOfId.end())
            if (const auto value = parseFiniteValue (child->getStringAttribute ("value")))
                values[found->second] = value;

    juce::ValueTree state (apvts.state.getType());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& id = parameters[i]->getParameterID();
        // The parameter limits and snaps what it is given: the tree holds the
        // same number, so that the next saved state is what plays.
        const float value = values[i].has_value() ? parameters[i]->convertFrom0to1 (parameters[i]->convertTo0to1 (*values[i]))
                                                  : apvts.getRawParameterValue (id)->load();
        state.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    }
    return state;
}
} // namespace stateguard
