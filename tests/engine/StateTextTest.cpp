// The texts a saved state or a preset file may hold, read the same way on
// both roads: what the framework's writer makes of the tree is taken, and
// anything else is refused whole.
#include "StateFixture.h"
#include "Watchdog.h"

#include <functional>
#include <string>

namespace
{
// The tree of a processor with width at 33 degrees, as the framework writes it.
juce::String writtenWithWidth33 (const juce::XmlElement::TextFormat& format)
{
    // Width is set to 33 before writing, so a text that is taken shows up afterwards as width 33.
    ZelTovinAudioProcessor source;
    setParam (source, "width", 33.0f);
    // copyState gives the tree and createXml turns it into an element, which toString writes in
    // the given format. The first three cases below differ only in that format: single line, the
    // default, and without the header.
    return source.apvts.copyState().createXml()->toString (format);
}

// One form of text: its label, which also names the generated test, a function that builds the
// text, and whether both roads should take it.
struct TextCase
{
    const char* label;
    // Held as a function so that the processor the written forms need is built only when a test
    // calls it, not when the suite is instantiated.
    std::function<std::string()> text;
    bool taken; // width reads 33 afterwards; otherwise nothing changes
};

// googletest prints a parameter through PrintTo, so only the label is printed, not the function
// object.
void PrintTo (const TextCase& c, std::ostream* os) { *os << c.label; }

// Each lambda captures its own copy of text, so the string lives as long as the case does.
TextCase taken (const char* label, std::string text)
{
    return { label, [text] { return text; }, true };
}

TextCase refused (const char* label, std::string text)
{
    return { label, [text] { return text; }, false };
}

// A width PARAM at 33 is spliced into many of the literal cases, so that only the form around it
// changes from case to case.
const std::string param = R"(<PARAM id="width" value="33"/>)";

class StateText : public testing::TestWithParam<TextCase>
{
};
} // namespace

TEST_P (StateText, IsReadTheSameByBothRoads)
{
    const auto& c = GetParam();
    // The host's values are recorded before any read, so that a refused text can be checked to
    // leave every value unchanged, not only width.
    TwoRoads roads;
    const auto before = allValues (roads.host);

    tovin::test::Watchdog watchdog;
    // The returned watch is kept in a named variable so it lives until the end of the test body.
    const auto watched = watchdog.watch (c.label);
    const auto text = c.text();
    // The value both roads return must match the table: true only for the cases marked as taken.
    const bool stateTaken = roads.read (text);

    EXPECT_EQ (stateTaken, c.taken);
    // The same text is restored as the host's state whatever the read returned, and the values
    // that follow are checked against the case.
    restoreAsHostState (roads.host, text);
    if (c.taken)
    {
        EXPECT_FLOAT_EQ (rawParam (roads.host, "width"), 33.0f);
    }
    else
    {
        EXPECT_EQ (allValues (roads.host), before);
    }
}

// Labels become test names through the last lambda, so each must be unique and made of letters and
// digits only. The Longest cases sit right at the digit limit that StateReferences pins, 12
// decimal digits in "&#000000000051;" and 8 hex digits in "&#x00000077;". The Overlong ones go
// past it, with 20 decimal digits and 9 hex digits. LargerThanTheBound adds
// stateguard::maxTextBytes spaces to the rest of the text, so it exceeds the bound by the length
// of the rest.
INSTANTIATE_TEST_SUITE_P (
    Forms, StateText,
    testing::Values (
        TextCase { "HostStateAsWritten", [] { return writtenWithWidth33 (juce::XmlElement::TextFormat().singleLine()).toStdString(); }, true },
        TextCase { "PresetFileAsWritten", [] { return writtenWithWidth33 (juce::XmlElement::TextFormat()).toStdString(); }, true },
        TextCase { "WithoutDeclaration", [] { return writtenWithWidth33 (juce::XmlElement::TextFormat().withoutHeader()).toStdString(); },
                   true },
        taken ("ByteOrderMark", "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<WDSP>" + param + "</WDSP>"),
        taken ("SingleQuotes", "<WDSP><PARAM id='width' value='33'/></WDSP>"),
        taken ("SpacesAroundEquals", "<WDSP><PARAM id = \"width\"\r\n  value =\t'33' /></WDSP>\r\n"),
        taken ("CharacterReferences", R"(<WDSP><PARAM id="wi&#100;&#x74;h" value="&#51;3"/></WDSP>)"),
        taken ("PredefinedEntities", R"(<WDSP note="&lt;&gt;&amp;&quot;&apos;">a &amp; b)" + param + "</WDSP>"),
        taken ("NonAsciiReference", R"(<WDSP><PARAM id="width" value="33" label="&#8734;&#x1F600;"/></WDSP>)"),
        taken ("CommentsAround", "<!-- a --><WDSP><!-- b -->" + param + "<!-- <c> --></WDSP><!-- d -->"),
        taken ("EndTagForAParam", R"(<WDSP><PARAM id="width" value="33"> <!-- x --> </PARAM></WDSP>)"),
        taken ("InvalidUtf8InTextAndComments", "<WDSP>\xff\xfe<!-- \xc0 -->" + param + "\xed\xa0\x80</WDSP>"),
        refused ("Empty", ""),
        refused ("OnlyADeclaration", "<?xml version=\"1.0\"?>"),
        refused ("DeclarationNotFirst", "<!-- x --><?xml version=\"1.0\"?><WDSP>" + param + "</WDSP>"),
        refused ("AnotherProcessingInstruction", "<?xml-stylesheet href=\"a\"?><WDSP>" + param + "</WDSP>"),
        refused ("ProcessingInstructionInTheRoot", "<WDSP>" + param + "<?x?></WDSP>"),
        refused ("CdataInTheRoot", "<WDSP><![CDATA[x]]>" + param + "</WDSP>"),
        refused ("DocumentType", "<!DOCTYPE WDSP><WDSP>" + param + "</WDSP>"),
        refused ("UnknownEntity", "<WDSP>&nbsp;" + param + "</WDSP>"),
        refused ("EntityInUpperCase", "<WDSP>&AMP;" + param + "</WDSP>"),
        refused ("ReferenceToNul", "<WDSP>&#0;" + param + "</WDSP>"),
        refused ("ReferenceToASurrogate", "<WDSP>&#xD800;" + param + "</WDSP>"),
        refused ("ReferenceBeyondUnicode", "<WDSP>&#x110000;" + param + "</WDSP>"),
        refused ("ReferenceWithoutDigits", "<WDSP>&#;" + param + "</WDSP>"),
        refused ("ReferenceWithoutSemicolon", "<WDSP>&#51" + param + "</WDSP>"),
        taken ("LongestDecimalReference", R"(<WDSP><PARAM id="width" value="&#000000000051;3"/></WDSP>)"),
        taken ("LongestHexReference", R"(<WDSP><PARAM id="&#x00000077;idth" value="&#x00000033;3"/></WDSP>)"),
        refused ("OverlongDecimalReference", R"(<WDSP><PARAM id="width" value="&#00000000000000000049;&#50;0"/></WDSP>)"),
        refused ("OverlongHexReference", R"(<WDSP><PARAM id="width" value="&#x000000031;20"/></WDSP>)"),
        refused ("OverlongReferenceInAnId", R"(<WDSP><PARAM id="&#x000000077;idth" value="33"/></WDSP>)"),
        refused ("MismatchedEndTag", "<WDSP>" + param + "</wdsp>"),
        refused ("UnclosedRoot", "<WDSP>" + param),
        refused ("UnclosedComment", "<WDSP>" + param + "</WDSP><!--"),
        refused ("TextAfterTheRoot", "<WDSP>" + param + "</WDSP>x"),
        refused ("SecondRoot", "<WDSP>" + param + "</WDSP><WDSP/>"),
        refused ("ElementInsideAParam", R"(<WDSP><PARAM id="width" value="33"><a/></PARAM></WDSP>)"),
        refused ("LessThanInAValue", R"(<WDSP><PARAM id="width" value="33" note="<"/></WDSP>)"),
        refused ("UnquotedValue", "<WDSP><PARAM id=\"width\" value=33/></WDSP>"),
        refused ("NoSpaceBetweenAttributes", "<WDSP><PARAM id=\"width\"value=\"33\"/></WDSP>"),
        refused ("RepeatedId", R"(<WDSP><PARAM id="width" id="xover1" value="33"/></WDSP>)"),
        refused ("NonAsciiName", "<WDSP><PAR\xc3\x84M id=\"width\" value=\"33\"/></WDSP>"),
        refused ("LargerThanTheBound", "<WDSP>" + param + std::string (stateguard::maxTextBytes, ' ') + "</WDSP>")),
    [] (const testing::TestParamInfo<TextCase>& c) { return std::string (c.param.label); });

namespace
{
// Parameterized over every block from hostileStates, each with a name, a maker and whether it is
// refused.
class HostileText : public testing::TestWithParam<tovin::test::HostileState>
{
};
} // namespace

// Every hostile state block's text, also as a preset file.
TEST_P (HostileText, IsReadTheSameByBothRoads)
{
    const auto& c = GetParam();
    const auto block = c.make();
    // The first 8 bytes of each block are skipped and the rest is read as text. The assertion
    // makes sure at least one byte remains.
    ASSERT_GT (block.getSize(), 8u);
    const std::string text (static_cast<const char*> (block.getData()) + 8, block.getSize() - 8);

    TwoRoads roads;
    tovin::test::Watchdog watchdog;
    const auto watched = watchdog.watch (c.name);
    // Read as text, the block must be refused exactly when the block itself is marked refused.
    EXPECT_EQ (roads.read (text), ! c.refused);
}

INSTANTIATE_TEST_SUITE_P (State, HostileText, testing::ValuesIn (tovin::test::hostileStates()),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Character references of every length, padded with leading zeros: the
// reader takes exactly those that the framework's parser reads without an
// error, and then reads the same character.
TEST (StateReferences, AreTakenExactlyAsLongAsTheFrameworkReadsThem)
{
    TwoRoads roads;
    // Width is set back to 90 before each restore, so a refused text can be told apart from a
    // taken one by the width it leaves.
    ZelTovinAudioProcessor p;
    for (const bool hex : { false, true })
        for (size_t digits = 2; digits <= 16; ++digits)
        {
            const std::string three = hex ? "33" : "51"; // '3'
            // The zeros pad the reference to the given number of digits. For example, decimal with
            // 4 digits gives "&#0051;" and hex with 8 gives "&#x00000033;".
            const auto reference = std::string (hex ? "&#x" : "&#") + std::string (digits - three.size(), '0') + three + ";";
            // A literal 3 follows the reference, so a reference read as the right character gives
            // the value 33.
            const auto text = R"(<WDSP><PARAM id="width" value=")" + reference + R"(3"/></WDSP>)";
            SCOPED_TRACE (text);

            juce::XmlDocument document (text);
            const auto xml = document.getDocumentElement();
            // The framework counts as reading the text only if it returns an element and reports
            // no parse error.
            const bool frameworkReadsIt = xml != nullptr && document.getLastParseError().isEmpty();
            // This pins the framework's limit at up to 8 hex or 12 decimal digits. So hex with 9
            // digits, or decimal with 13, must fail.
            EXPECT_EQ (frameworkReadsIt, digits <= (hex ? 8u : 12u));
            if (frameworkReadsIt)
            {
                EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), "33");
            }

            // The reader must take the text exactly when the framework does. Restoring it must
            // then give 33, or else leave the 90 set just before.
            EXPECT_EQ (roads.read (text), frameworkReadsIt);
            setParam (p, "width", 90.0f);
            restoreAsHostState (p, text);
            EXPECT_FLOAT_EQ (rawParam (p, "width"), frameworkReadsIt ? 33.0f : 90.0f);
        }
}
