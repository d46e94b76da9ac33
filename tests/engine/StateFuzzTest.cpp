// Seeded texts, generated from the pieces a state is made of and mutated from
// states the plug-in writes, through both roads. Each must return, the roads
// must agree, and what is taken must save back to what restores it.
#include "StateFixture.h"
#include "Watchdog.h"

#include <string>
#include <vector>

namespace
{
const char* const ids[] = { "width",  "s1_width", "xover2", "output_gain", "bypass", "linear_quality", "split", "WIDTH", "depth", "",
                            "&#x00000077;idth" };

const char* const values[] = { "33",   "-4.5", ".5",  "1e-05", "3.4e38", "1e39", "0e999999999999", "1e4294967297", "1e-999999999999",
                               "nan",  "-inf", "12abc", "+1",  "1,5",    "",     "-",    "&#51;3",         " 7",           "9\xb0.0",
                               "&#000000000051;3" };

// Markup and text that states, and damaged or hostile ones, are made of.
const std::string pieces[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<WDSP>", "</WDSP>", "<wdsp>", "</wdsp>", "<PARAM", "<param", "<X", " id=\"width\"",
    " id='s2_width'", " value=\"", " value='", "\"", "'", "/>", ">", "</PARAM>", "<!--", "-->", "<?", "?>", "<?x?>t", "<![CDATA[", "]]>",
    "<!DOCTYPE WDSP>", "&amp;", "&lt;", "&#51;", "&#x33;", "&#0;", "&#xD800;", "&", "&#", ";", "0e999999999999", "\xf1", "\xe1", "\xc3",
    // References as long as the framework's parser reads them, and longer.
    "&#000000000051;", "&#0000000000051;", "&#x00000033;", "&#x000000033;", "&#00000000000000000049;", "&#x000000077;",
    "\xff", " ", "\r\n", "\t", "<a>", "</a>", "<", "=", "t", std::string ("\0", 1),
};

class TextMaker
{
public:
    explicit TextMaker (juce::int64 seed) : random (seed) {}

    template <typename T, size_t n>
    const T& pick (const T (&items)[n])
    {
        return items[(size_t) random.nextInt ((int) n)];
    }

    // A state built from its parts, most of them well-formed.
    std::string generated()
    {
        std::string text = chance (2) ? pick (pieces) : std::string();
        const bool lowerCase = chance (8);
        text += lowerCase ? "<wdsp>" : "<WDSP>";
        for (int n = random.nextInt (8); --n >= 0;)
        {
            const char quote = chance (3) ? '\'' : '"';
            text += chance (6) ? "<X" : "<PARAM";
            text += std::string (" id=") + quote + pick (ids) + quote;
            text += std::string (" value=") + quote + pick (values) + quote;
            text += chance (4) ? "/>" : "></PARAM>";
            if (chance (5))
                text += pick (pieces);
        }
        text += lowerCase ? "</wdsp>" : "</WDSP>";
        return text;
    }

    // A text changed in one to four places.
    std::string mutated (std::string text)
    {
        for (int n = 1 + random.nextInt (4); --n >= 0;)
        {
            const auto at = (size_t) random.nextInt ((int) text.size() + 1);
            const auto length = std::min (text.size() - at, (size_t) random.nextInt (16));
            switch (random.nextInt (5))
            {
                case 0: text.insert (at, pick (pieces)); break;
                case 1: text.erase (at, length); break;
                case 2: if (at < text.size()) text[at] = (char) random.nextInt (256); break;
                case 3: text.insert (at, text.substr (at, length)); break;
                default: text.resize (at); break;
            }
        }
        return text;
    }

    bool chance (int oneIn) { return random.nextInt (oneIn) == 0; }

    juce::Random random;
};
} // namespace

TEST (StateFuzz, EveryTextReturnsBothRoadsAgreeAndWhatIsTakenSavesBack)
{
    TextMaker maker (0x7e57a7e);
    TwoRoads roads;
    tovin::test::Watchdog watchdog;

    // States the plug-in writes, on one line and as preset files, with
    // values away from the defaults.
    ZelTovinAudioProcessor source;
    setAllAwayFromDefaults (source);
    const auto xml = source.apvts.copyState().createXml();
    const std::vector<std::string> written { xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString(),
                                             xml->toString().toStdString() };

    int taken = 0;
    constexpr int cases = 3000;
    for (int i = 0; i < cases; ++i)
    {
        const auto text = i % 3 == 0 ? maker.generated()
                                     : maker.mutated (i % 3 == 1 ? written[(size_t) (i / 3) % written.size()] : maker.generated());
        SCOPED_TRACE ("case " + std::to_string (i) + ": " + text.substr (0, 200));
        const auto watched = watchdog.watch ("case " + std::to_string (i));
        taken += roads.read (text) ? 1 : 0;
        if (HasFailure())
            break;
    }

    // Enough of both kinds for the comparison to mean something.
    EXPECT_GT (taken, cases / 10);
    EXPECT_LT (taken, cases * 9 / 10);
}
