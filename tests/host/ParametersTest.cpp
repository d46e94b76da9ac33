/*
 * Checks the plug-in's parameters as a host sees them: their names and order, their default texts,
 * and how typed assignments of the form Name=text are parsed and then limited to the ranges. It
 * also checks which texts are refused with a "takes a number" error while keeping the value, how
 * the switches and the quality choice read typed value names, and that unknown names or
 * assignments without text fail.
 */
#include "SharedPlugin.h"

#include <string>
#include <vector>

using tovin::test::SharedPlugin;
using tovin::test::textOf;

namespace
{
// The host-visible names, in the order the host lists them.
std::vector<std::string> expectedNames()
{
    // 9 global parameters come first, then 7 crossover switches, 7 crossover frequencies and 8
    // sections of 3. That makes 9 + 7 + 7 + 24 = 47.
    std::vector<std::string> names { "Width", "Range low", "Range high", "In phase", "Bypass", "Linear phase",
                                     "Linear phase quality", "Output", "Split" };
    for (int n = 1; n <= 7; ++n)
        names.push_back ("Crossover " + std::to_string (n) + " on");
    for (int n = 1; n <= 7; ++n)
        names.push_back ("Crossover " + std::to_string (n));
    for (int n = 1; n <= 8; ++n)
        for (const char* suffix : { " on", " width", " in phase" })
            names.push_back ("Section " + std::to_string (n) + suffix);
    return names;
}

struct TextCase
{
    const char* name;
    const char* text;
};

// Only a sample of the parameters: crossover 1 and section 1 are on at first, crossover 2 is off.
constexpr TextCase defaultTexts[] = {
    { "Width", "90°" },
    { "Range low", "20 Hz" },
    { "Range high", "20 kHz" },
    { "In phase", "On" },
    { "Bypass", "Off" },
    { "Linear phase", "Off" },
    { "Linear phase quality", "Low latency" },
    { "Output", "0.0 dB" },
    { "Split", "Off" },
    { "Crossover 1 on", "On" },
    { "Crossover 2 on", "Off" },
    { "Crossover 1", "500 Hz" },
    { "Crossover 2", "200 Hz" },
    { "Crossover 4", "1.2 kHz" },
    { "Crossover 7", "12 kHz" },
    { "Section 1 on", "On" },
    { "Section 8 width", "90°" },
    { "Section 8 in phase", "On" },
};

// assignment is sent to setParameter; name and text give the parameter and the text it must show
// afterwards.
struct SetCase
{
    const char* assignment;
    const char* name;
    const char* text;
};

// Typed texts go through the plug-in's own parsers, then the ranges limit them.
constexpr SetCase typedTexts[] = {
    { "Width=120", "Width", "120°" },
    { "Width=200", "Width", "180°" },
    { "Width=-10", "Width", "0°" },
    { "Section 3 width=45°", "Section 3 width", "45°" },
    { "Output=-6", "Output", "-6.0 dB" },
    { "Output=+2", "Output", "+2.0 dB" },
    { "Output=-3,5 dB", "Output", "-3.5 dB" },
    { "Output=0.1", "Output", "+0.1 dB" },
    { "Range high=2.5k", "Range high", "2.5 kHz" },
    { "Range low=5 Hz", "Range low", "20 Hz" },
    { "Crossover 2=30k", "Crossover 2", "16 kHz" },
    { "Crossover 3=12,5 kHz", "Crossover 3", "12.5 kHz" },
    { "Crossover 4=999.6", "Crossover 4", "1000 Hz" },
    { "Linear phase quality=High", "Linear phase quality", "High" },
    { "In phase=Off", "In phase", "Off" },
    { "Split=On", "Split", "On" },
    { "range HIGH=1.2 kHz", "Range high", "1.2 kHz" },
    { "Range low=-100", "Range low", "20 Hz" },
    { "Range low=1e-50", "Range low", "20 Hz" },
    { "Width=1e30", "Width", "180°" },
};

// Texts that are not one number (with the parameter's unit) are refused.
constexpr SetCase refusedTexts[] = {
    { "Width=1e40", "Width", "90°" },
    { "Width=5=6", "Width", "90°" },
    { "Width=5 6", "Width", "90°" },
    { "Width=abc", "Width", "90°" },
    { "Width=nan", "Width", "90°" },
    { "Output=3 dB 4", "Output", "0.0 dB" },
    { "Range low=1.2 KHz", "Range low", "20 Hz" },
    { "Range high=2k5", "Range high", "20 kHz" },
    { "Crossover 1=500°", "Crossover 1", "500 Hz" },
};

struct NamedValueCase
{
    const char* name;
    const char* from; // the parameter's text before
    // The typed text goes straight to getValueForText, not through setParameter.
    const char* typed;
    const char* text; // and after
};

// Text typed into a host for a switch or the choice must name one of its
// values; any other text leaves the value as it was.
constexpr NamedValueCase namedValueTexts[] = {
    { "In phase", "On", "maybe", "On" },
    { "Bypass", "On", "maybe", "On" },
    { "Split", "On", "", "On" },
    { "Linear phase quality", "High", "x", "High" },
    { "Linear phase quality", "High", "Normal", "High" },
    { "In phase", "On", "no", "Off" },
    { "Bypass", "On", "OFF", "Off" },
    { "Split", "Off", "1", "On" },
    { "Linear phase quality", "Low latency", "high", "High" },
    { "Linear phase quality", "High", "Low Latency", "Low latency" },
};
} // namespace

class HostParameters : public SharedPlugin
{
};

TEST_F (HostParameters, AreTheFortySevenInTheirOrder)
{
    std::vector<std::string> names;
    // Names are taken from the host's listing, so the order is the one a host shows.
    for (const auto& parameter : plugin->listParameters())
        names.push_back (parameter.name.toStdString());

    EXPECT_EQ (names, expectedNames());
}

TEST_F (HostParameters, ShowTheirDefaultsAsText)
{
    // Texts are compared exactly, degree sign and units included.
    for (const auto& c : defaultTexts)
        EXPECT_EQ (textOf (*plugin, c.name), c.text) << c.name;
}

TEST_F (HostParameters, TakeTypedTextThroughThePluginsParsers)
{
    for (const auto& c : typedTexts)
    {
        SCOPED_TRACE (c.assignment);
        // fromUTF8 reads the degree sign in some assignments as UTF-8.
        const auto result = plugin->setParameter (juce::String::fromUTF8 (c.assignment));
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // An out-of-range number is limited, not refused. For example, Width=200 shows 180° and
        // Range low=5 Hz shows 20 Hz.
        EXPECT_EQ (textOf (*plugin, c.name), c.text);
    }
}

TEST_F (HostParameters, RefuseTextsThatAreNotOneNumberAndKeepTheirValue)
{
    for (const auto& c : refusedTexts)
    {
        SCOPED_TRACE (c.assignment);
        const auto result = plugin->setParameter (juce::String::fromUTF8 (c.assignment));
        ASSERT_TRUE (result.failed());
        // Width=1e40 is refused, while Width=1e30 in the other table is limited to 180°. Likewise
        // "Range low=1.2 KHz" is refused while "range HIGH=1.2 kHz" is taken.
        EXPECT_TRUE (result.getErrorMessage().contains ("takes a number")) << result.getErrorMessage();
        EXPECT_EQ (textOf (*plugin, c.name), c.text);
    }
}

TEST_F (HostParameters, SwitchesAndTheChoiceTakeTypedTextOnlyWhenItNamesAValue)
{
    for (const auto& c : namedValueTexts)
    {
        SCOPED_TRACE (std::string (c.name) + " from " + c.from + ", typed \"" + c.typed + "\"");
        // The parameter is first put at from, so the check afterwards tells a kept value from a
        // changed one.
        const auto start = plugin->setParameter (juce::String (c.name) + "=" + c.from);
        ASSERT_TRUE (start.wasOk()) << start.getErrorMessage();
        auto* parameter = plugin->findParameter (c.name);
        ASSERT_NE (parameter, nullptr);

        // This goes the way a host does it. The table expects "maybe" to keep On, "OFF" to give
        // Off and "1" to turn Split on.
        parameter->setValueNotifyingHost (parameter->getValueForText (c.typed));
        EXPECT_EQ (textOf (*plugin, c.name), c.text);
    }
}

TEST_F (HostParameters, RefuseUnknownNamesAndAssignmentsWithoutText)
{
    // An unknown name, a name without "=", and "=" without a name.
    for (const char* assignment : { "Depth=10", "Width", "=90" })
    {
        SCOPED_TRACE (assignment);
        EXPECT_TRUE (plugin->setParameter (assignment).failed());
    }
    // Width still shows 90°, so none of the failed assignments changed it.
    EXPECT_EQ (textOf (*plugin, "Width"), "90°");
}
