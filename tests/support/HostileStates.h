#pragma once

// State blocks as a damaged project file or a hostile one might hand them to
// the plug-in: shared by the processor's and the built plug-in's state tests.
#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tovin::test
{
// The framework's state block around any text, well-formed or not: magic,
// length, the text and a zero byte.
inline juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline std::string repeated (const std::string& piece, int times)
{
    std::string text;
    text.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// CDATA of invalid UTF-8, then 60,000 nested elements (420 KB): a reader
// that counts the CDATA differently from the parser misses the nesting.
inline std::string cdataOverNesting()
{
    return "<WDSP><![CDATA[" + repeated ("\xf1" "AAA", 60000) + "]]>" + repeated ("<a>", 60000) + "</WDSP>";
}

struct HostileState
{
    const char* name; // readable in a test's name
    std::function<juce::MemoryBlock()> make;
    bool refused;      // the whole block is ignored: nothing changes
    const char* id;    // a parameter the block sets, or null
    float expected;    // that parameter's value afterwards (width starts at 120)
};

// Test names say which case ran; the name is enough in CTest's listing too.
inline void PrintTo (const HostileState& c, std::ostream* os)
{
    *os << c.name;
}

inline const std::vector<HostileState>& hostileStates()
{
    constexpr auto header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    static const std::vector<HostileState> cases = {
        { "NonFiniteUnderAnotherTag",
          [=] {
              return stateBlock (std::string (header) + R"(<WDSP><X id="width" value="nan"/><X id="output_gain" value="nan"/>)"
                                 + R"(<X id="xover2" value="-inf"/><Y id="range_hi" value="1e999"/></WDSP>)");
          },
          false, nullptr, 0.0f },
        { "AnotherTagWithAFiniteValue",
          [=] { return stateBlock (std::string (header) + R"(<WDSP><X id="width" value="33"/></WDSP>)"); }, false,
          "width", 33.0f },
        { "InvalidUtf8InAValue",
          [=] { return stateBlock (std::string (header) + "<WDSP><PARAM id=\"s1_width\" value=\"9\xb0.0\"/></WDSP>"); }, false,
          "s1_width", 9.0f },
        { "InvalidUtf8AroundMarkup",
          [=] {
              return stateBlock (std::string (header) + "<WDSP>\xe0<PARAM id=\"width\" value=\"20\"/>\xc3<PARAM id=\"s2_width\" value=\"7\"/></WDSP>");
          },
          false, "s2_width", 7.0f },
        { "TextWithoutANumber",
          [=] { return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="abc"/></WDSP>)"); }, false, nullptr,
          0.0f },
        { "DuplicatesTheLastWins",
          [=] {
              return stateBlock (std::string (header)
                                 + R"(<WDSP><PARAM id="width" value="30"/><PARAM id="width" value="60"/><PARAM id="width" value="oops"/></WDSP>)");
          },
          false, "width", 60.0f },
        { "UnknownIds",
          [=] {
              return stateBlock (std::string (header) + R"(<WDSP><PARAM id="depth" value="3"/><PARAM value="4"/>)"
                                 + R"(<PARAM id="output_gain" value="-4.5"/></WDSP>)");
          },
          false, "output_gain", -4.5f },
        { "OutOfRangeIsHeldAsTheParameterHoldsIt",
          [=] { return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="1e30"/></WDSP>)"); }, false, "width",
          180.0f },
        { "TwentyThousandJunkChildren",
          [=] {
              return stateBlock (std::string (header) + "<WDSP>" + repeated (R"(<JUNK id="junk" value="1" more="x"/>)", 20000)
                                 + R"(<PARAM id="s3_width" value="12"/></WDSP>)");
          },
          false, "s3_width", 12.0f },
        { "OneMegabyteAttribute",
          [=] {
              return stateBlock (std::string (header) + R"(<WDSP><PARAM id="s4_width" value="14" junk=")"
                                 + std::string (1000000, 'x') + R"("/></WDSP>)");
          },
          false, "s4_width", 14.0f },
        { "FiftyThousandNestedElements",
          [=] {
              return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="5"/>)" + repeated ("<a>", 50000)
                                 + repeated ("</a>", 50000) + "</WDSP>");
          },
          true, nullptr, 0.0f },
        { "FiftyThousandNestedUnclosed",
          [=] { return stateBlock (std::string (header) + "<WDSP>" + repeated ("<a x='>'>", 50000)); }, true, nullptr, 0.0f },
        { "NestingHiddenAfterAStrayQuote",
          [=] { return stateBlock (std::string (header) + "<WDSP><a \"" + repeated ("<a>", 50000) + "\"/></WDSP>"); }, true,
          nullptr, 0.0f },
        { "DocumentTypeWithEntities",
          [=] {
              return stateBlock (R"(<!DOCTYPE WDSP [<!ENTITY e "<a><a><a></a></a></a>">]><WDSP>&e;<PARAM id="width" value="5"/></WDSP>)");
          },
          true, nullptr, 0.0f },
        // A processing instruction and text inside an element: the
        // framework's parser never returns from it.
        { "ProcessingInstructionInTheRoot",
          [=] { return stateBlock (R"(<?xml version="1.0" encoding="UTF-8"?><WDSP><?x?>t</WDSP>)"); }, true, nullptr, 0.0f },
        { "ProcessingInstructionAfterAParam",
          [=] { return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="5"/><?x?>t</WDSP>)"); }, true, nullptr,
          0.0f },
        { "ProcessingInstructionInsideAParam",
          [=] { return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="5"><?x?>t</PARAM></WDSP>)"); }, true,
          nullptr, 0.0f },
        { "NestingAfterCdataOfInvalidUtf8",
          [=] { return stateBlock (cdataOverNesting()); }, true, nullptr, 0.0f },
        { "ProcessingInstructionsToTheEnd", [=] { return stateBlock ("<?\?><a<?\xe1?>"); }, true, nullptr, 0.0f },
        // Exponents beyond any integer: read without overflow.
        { "ZeroWithAHugeExponent",
          [=] { return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="0e999999999999"/></WDSP>)"); }, false,
          "width", 0.0f },
        { "ExponentThatWrapsAroundAnInteger",
          [=] { return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="1e4294967297"/></WDSP>)"); }, false,
          "width", 120.0f },
        { "LargerThanTheBound",
          [=] {
              return stateBlock (std::string (header) + R"(<WDSP><PARAM id="width" value="5"/><!--)" + std::string (1100000, ' ')
                                 + "--></WDSP>");
          },
          true, nullptr, 0.0f },
    };
    return cases;
}
} // namespace tovin::test
