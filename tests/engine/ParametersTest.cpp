/*
 * Checks the processor's parameter set against a hand-written table and tests the text conversions
 * a host uses. The first tests walk getParameters() in host order and compare each entry's ID,
 * name, class, range and default with expectedParameters. They then check the choice and switch
 * labels. The text tables call the params formatters and parsers directly. The parameterised
 * suites go through getValueForText on live parameters: accepted text is limited to the range, and
 * refused text gives back the current normalised value. The last suite sends round frequencies
 * through the normalised mapping and the saved state to check that they come back unchanged.
 */
#include "ProcessorFixture.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The JUCE parameter class a row expects; the order test checks it with dynamic_cast.
enum class Kind
{
    floating,
    toggle,
    choice
};

// One expected parameter, in the same position as the host sees it: plain range, plain default and
// that default mapped to 0..1.
struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    // The normalised default follows from the mapping. output_gain is linear, so 0 dB over -24..6
    // gives 24 / 30 = 0.8. The crossovers fit a logarithmic mapping, so 500 Hz over 40..16000
    // gives ln(12.5) / ln(400) ≈ 0.4216.
    float start, end, defaultValue, normalisedDefault;
};

// Written out by hand from the parameter table: never derived from the code.
const ParameterRow expectedParameters[] = {
    { "width", "Width", Kind::floating, 0, 180, 90, 0.5f },
    { "range_lo", "Range low", Kind::floating, 20, 20000, 20, 0.0f },
    { "range_hi", "Range high", Kind::floating, 20, 20000, 20000, 1.0f },
    { "mono_compatible", "In phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 0, 0.0f },
    { "linear_phase", "Linear phase", Kind::toggle, 0, 1, 0, 0.0f },
    { "linear_quality", "Linear phase quality", Kind::choice, 0, 1, 0, 0.0f },
    { "output_gain", "Output", Kind::floating, -24, 6, 0, 0.8f },
    { "split", "Split", Kind::toggle, 0, 1, 0, 0.0f },
    { "xover1_on", "Crossover 1 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "xover2_on", "Crossover 2 on", Kind::toggle, 0, 1, 0, 0.0f },
    { "xover3_on", "Crossover 3 on", Kind::toggle, 0, 1, 0, 0.0f },
    { "xover4_on", "Crossover 4 on", Kind::toggle, 0, 1, 0, 0.0f },
    { "xover5_on", "Crossover 5 on", Kind::toggle, 0, 1, 0, 0.0f },
    { "xover6_on", "Crossover 6 on", Kind::toggle, 0, 1, 0, 0.0f },
    { "xover7_on", "Crossover 7 on", Kind::toggle, 0, 1, 0, 0.0f },
    { "xover1", "Crossover 1", Kind::floating, 40, 16000, 500, 0.4216f },
    { "xover2", "Crossover 2", Kind::floating, 40, 16000, 200, 0.2686f },
    { "xover3", "Crossover 3", Kind::floating, 40, 16000, 500, 0.4216f },
    { "xover4", "Crossover 4", Kind::floating, 40, 16000, 1200, 0.5677f },
    { "xover5", "Crossover 5", Kind::floating, 40, 16000, 3000, 0.7206f },
    { "xover6", "Crossover 6", Kind::floating, 40, 16000, 6000, 0.8363f },
    { "xover7", "Crossover 7", Kind::floating, 40, 16000, 12000, 0.9520f },
    { "s1_on", "Section 1 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s1_width", "Section 1 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s1_mono", "Section 1 in phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "s2_on", "Section 2 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s2_width", "Section 2 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s2_mono", "Section 2 in phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "s3_on", "Section 3 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s3_width", "Section 3 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s3_mono", "Section 3 in phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "s4_on", "Section 4 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s4_width", "Section 4 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s4_mono", "Section 4 in phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "s5_on", "Section 5 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s5_width", "Section 5 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s5_mono", "Section 5 in phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "s6_on", "Section 6 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s6_width", "Section 6 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s6_mono", "Section 6 in phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "s7_on", "Section 7 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s7_width", "Section 7 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s7_mono", "Section 7 in phase", Kind::toggle, 0, 1, 1, 1.0f },
    { "s8_on", "Section 8 on", Kind::toggle, 0, 1, 1, 1.0f },
    { "s8_width", "Section 8 width", Kind::floating, 0, 180, 90, 0.5f },
    { "s8_mono", "Section 8 in phase", Kind::toggle, 0, 1, 1, 1.0f },
};
} // namespace

// 47 is 9 global parameters, 7 crossover switches, 7 crossover frequencies and 3 for each of 8
// sections. Both the processor's list and the table must have that size, so the index loop below
// cannot run past either of them.
TEST (Parameters, AllFortySevenInHostOrderWithTheirRangesAndDefaults)
{
    ZelTovinAudioProcessor p;
    const auto& list = p.getParameters();
    ASSERT_EQ (list.size(), 47);
    ASSERT_EQ (std::size (expectedParameters), 47u);

    // Entry i is compared with row i, so the order is checked as well as the contents.
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        // Tags any failure in this pass with the parameter ID.
        SCOPED_TRACE (row.id);
        // The ranged base class gives the ID, the range and the 0..1 conversions for every kind of
        // parameter.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), row.id);
        // 100 is the length limit, large enough that no name here is cut short.
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());

        switch (row.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr); break;
            case Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr); break;
            case Kind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (param), nullptr); break;
        }

        const auto& range = param->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        // The default is compared in plain units. The tolerance scales with the value, so a zero
        // default must convert back to exactly 0.
        EXPECT_NEAR (param->convertFrom0to1 (param->getDefaultValue()), row.defaultValue, row.defaultValue * 1e-5f);
        // 5e-5 is close enough for the four-decimal values in the table.
        EXPECT_NEAR (param->getDefaultValue(), row.normalisedDefault, 5e-5f);
        // rawParam reads the plain value held by the state tree, so this checks the stored default
        // as well as the declared one.
        EXPECT_NEAR (rawParam (p, row.id), row.defaultValue, row.defaultValue * 1e-5f);
    }
}

TEST (Parameters, QualityChoiceNamesItsTwoEntries)
{
    ZelTovinAudioProcessor p;
    // Looked up by ID through the state tree, the same object the processor reads.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter ("linear_quality"));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->choices, (juce::StringArray { "Low latency", "High" }));
    // Reads text through the base class, the same call a host makes. Normalised 0 and 1 are the
    // first and last entries of a two-entry choice.
    const juce::AudioProcessorParameter& asHostSeesIt = *choice;
    EXPECT_EQ (asHostSeesIt.getText (0.0f, 100), "Low latency");
    EXPECT_EQ (asHostSeesIt.getText (1.0f, 100), "High");
    // A switch shows "On" for normalised 1.
    EXPECT_EQ (p.apvts.getParameter ("split")->getText (1.0f, 100), "On");
}

namespace
{
// A formatter, a plain value and the text expected from it with a 100-character limit.
struct TextCase
{
    juce::String (*toText) (float, int);
    float value;
    const char* text;
};

// These cases fix the rounding and the choice of unit. Degrees round to whole numbers, with halves
// going down to even in both half cases (0.5 gives 0, 2.5 gives 2). Decibels keep one decimal and
// take a plus sign only above zero. Below 1000, frequencies print whole hertz, so 999.6 gives
// "1000 Hz". Up to 10 kHz they print kHz with one decimal (9999 gives "10.0 kHz"). From 10 kHz
// they print kHz with no trailing zeros (16000 gives "16 kHz", 12345.6 gives "12.3456 kHz").
const TextCase textCases[] = {
    { params::degreesToText, 90.0f, "90\xc2\xb0" },          { params::degreesToText, 179.6f, "180\xc2\xb0" },
    { params::degreesToText, 0.5f, "0\xc2\xb0" },            { params::degreesToText, 2.5f, "2\xc2\xb0" },
    { params::decibelsToText, 6.0f, "+6.0 dB" },            { params::decibelsToText, 0.1f, "+0.1 dB" },
    { params::decibelsToText, 0.0f, "0.0 dB" },             { params::decibelsToText, -0.1f, "-0.1 dB" },
    { params::decibelsToText, -24.0f, "-24.0 dB" },         { params::frequencyToText, 20.0f, "20 Hz" },
    { params::frequencyToText, 999.6f, "1000 Hz" },         { params::frequencyToText, 1000.0f, "1.0 kHz" },
    { params::frequencyToText, 1234.0f, "1.2 kHz" },        { params::frequencyToText, 9999.0f, "10.0 kHz" },
    { params::frequencyToText, 10000.0f, "10 kHz" },        { params::frequencyToText, 16000.0f, "16 kHz" },
    { params::frequencyToText, 12345.6f, "12.3456 kHz" },
};
} // namespace

TEST (Parameters, ValuesReadAsTheirText)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (c.value);
        // The expected bytes are UTF-8, so they are decoded with CharPointer_UTF8 rather than read
        // as plain characters.
        EXPECT_EQ (c.toText (c.value, 100), juce::String (juce::CharPointer_UTF8 (c.text)));
    }
}

// Reads each default's text through the live parameter, so it checks that the formatters are
// attached to the right parameters.
TEST (Parameters, HostSeesTheTextOfTheDefaults)
{
    const struct
    {
        const char* id;
        const char* text;
    } cases[] = {
        { "width", "90\xc2\xb0" }, { "range_lo", "20 Hz" },    { "range_hi", "20 kHz" },
        { "output_gain", "0.0 dB" }, { "xover1", "500 Hz" },     { "xover4", "1.2 kHz" },
        { "s8_width", "90\xc2\xb0" }, { "mono_compatible", "On" }, { "linear_quality", "Low latency" },
    };

    // One processor serves every case, since nothing is changed.
    ZelTovinAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.apvts.getParameter (c.id)->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 (c.text))) << c.id;
}

namespace
{
// A parser, a typed text and the plain number it should give, before any range limit.
struct ParseCase
{
    float (*parse) (const juce::String&);
    const char* text;
    float expected;
};

// The parsers accept a comma as the decimal mark, a leading plus, a bare k suffix for kilohertz,
// and spaces around the number and unit. They do not clamp, so "-500" parses to -500; range limits
// are left to getValueForText.
const ParseCase parseCases[] = {
    { params::textToDegrees, "90\xc2\xb0", 90.0f },    { params::textToDecibels, "-3,5 dB", -3.5f },
    { params::textToDecibels, "+2", 2.0f },           { params::textToFrequency, "1.2 kHz", 1200.0f },
    { params::textToFrequency, "2k", 2000.0f },       { params::textToFrequency, "2.5k", 2500.0f },
    { params::textToFrequency, "12,5 kHz", 12500.0f }, { params::textToFrequency, "500 Hz", 500.0f },
    { params::textToFrequency, "-500", -500.0f },     { params::textToDegrees, " 45 \xc2\xb0 ", 45.0f },
};
} // namespace

TEST (Parameters, TypedTextParsesToNumbers)
{
    for (const auto& c : parseCases)
    {
        SCOPED_TRACE (c.text);
        // EXPECT_FLOAT_EQ allows a few units in the last place, so 1.2 × 1000 need not be exactly
        // 1200.
        EXPECT_FLOAT_EQ (c.parse (juce::String (juce::CharPointer_UTF8 (c.text))), c.expected);
    }
}

// getValueForText parses and then limits to the range. For xover2, "30k" becomes 30000 and is held
// at 16000. For range_lo, "5 Hz" is raised to 20.
TEST (Parameters, TypedValuesAreLimitedByTheRange)
{
    const struct
    {
        const char* id;
        const char* typed;
        float expected;
    } cases[] = {
        { "width", "200", 180.0f },     { "width", "-10", 0.0f },       { "range_lo", "5 Hz", 20.0f },
        { "xover2", "30k", 16000.0f },  { "output_gain", "-3,5 dB", -3.5f },
    };

    ZelTovinAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* param = p.apvts.getParameter (c.id);
        // Converted back to plain units for the comparison; 1e-3 absorbs rounding from
        // normalisation.
        EXPECT_NEAR (param->convertFrom0to1 (param->getValueForText (c.typed)), c.expected, 1e-3f);
    }
}

namespace
{
// One case for a suite: the name becomes the test name, so it must be unique and hold only letters
// and digits.
struct TypedText
{
    const char* name;
    const char* id;
    std::string text; // UTF-8
    std::optional<float> value; // none: the text is refused and the value stays
};

// A 1 followed by 40 zeros is 1e40, beyond the largest float (about 3.4e38). It is refused like
// the "1e40" exponent case, not clamped.
const std::string fortyDigits = "1" + std::string (40, '0');

// Accepted text is a single number with an optional matching unit. Refused: overflow past the
// float range, infinity, NaN, hex, a second number, digits after the unit, another parameter's
// unit, and a k on degrees or an uppercase K. Underflow is not refused: "1e-50" reads as 0 and is
// then clamped, and 0 with a huge exponent is still 0, raised to 20 for range_lo. "1e38k" is
// refused because it overflows once the kilo factor is applied.
const TypedText typedTexts[] = {
    { "WidthPlain", "width", "120", 120.0f },
    { "WidthWithDegreeSign", "width", "45\xc2\xb0", 45.0f },
    { "WidthWithSpaces", "width", "  45 \xc2\xb0\t", 45.0f },
    { "WidthExponent", "width", "1.2e2", 120.0f },
    { "WidthAboveRange", "width", "1e30", 180.0f },
    { "WidthTiny", "width", "1e-50", 0.0f },
    { "WidthOverflowingExponent", "width", "1e40", std::nullopt },
    { "WidthOverflowingDigits", "width", fortyDigits, std::nullopt },
    { "WidthHugeExponent", "width", "1e999999999999", std::nullopt },
    { "WidthTwoNumbers", "width", "5=6", std::nullopt },
    { "WidthTwoNumbersSpaced", "width", "5 6", std::nullopt },
    { "WidthDigitsAfterUnit", "width", "90\xc2\xb0" "5", std::nullopt },
    { "WidthOtherUnit", "width", "90 dB", std::nullopt },
    { "WidthKiloSuffix", "width", "2k", std::nullopt },
    { "WidthNoDigits", "width", "abc", std::nullopt },
    { "WidthEmpty", "width", "", std::nullopt },
    { "WidthInfinity", "width", "inf", std::nullopt },
    { "WidthNotANumber", "width", "nan", std::nullopt },
    { "WidthHex", "width", "0x10", std::nullopt },
    { "OutputNegativeComma", "output_gain", "-3,5 dB", -3.5f },
    { "OutputPlus", "output_gain", "+2", 2.0f },
    { "OutputDoubleSign", "output_gain", "--3", std::nullopt },
    { "OutputSignOnly", "output_gain", "-", std::nullopt },
    { "OutputExponentWithoutDigits", "output_gain", "1e", std::nullopt },
    { "OutputTrailingText", "output_gain", "-3 dBx", std::nullopt },
    { "OutputTwoDecimalMarks", "output_gain", "1.2.3", std::nullopt },
    { "RangeLowNegative", "range_lo", "-100", 20.0f },
    { "RangeLowTiny", "range_lo", "1e-50", 20.0f },
    { "RangeLowZeroWithHugeExponent", "range_lo", "0e999999999999", 20.0f },
    { "RangeLowKilohertz", "range_lo", "1.2 kHz", 1200.0f },
    { "RangeLowKiloSuffix", "range_lo", "2.5k", 2500.0f },
    { "RangeLowHertz", "range_lo", "500Hz", 500.0f },
    { "RangeLowUpperCaseK", "range_lo", "1.2 KHz", std::nullopt },
    { "RangeLowUnitOnly", "range_lo", "Hz", std::nullopt },
    { "RangeLowOverflowingKilo", "range_lo", "1e38k", std::nullopt },
    { "RangeLowDegreeUnit", "range_lo", "500\xc2\xb0", std::nullopt },
    { "CrossoverAboveRange", "xover3", "30k", 16000.0f },
    { "CrossoverTwoUnits", "xover3", "1 kHz Hz", std::nullopt },
    { "SectionWidthTwoNumbers", "s4_width", "10 20", std::nullopt },
};

class TypedTextReading : public testing::TestWithParam<TypedText>
{
};
} // namespace

// Typed text is one number, with its unit, or it changes nothing: a host (or
// the editor's text box) gets the current value back for any other text.
TEST_P (TypedTextReading, SetsANumberOrLeavesTheValue)
{
    const auto& c = GetParam();
    ZelTovinAudioProcessor p;
    auto* param = p.apvts.getParameter (c.id);
    ASSERT_NE (param, nullptr);
    // 0.3 is away from both range ends and from every normalised default in the table. A refused
    // text that wrongly returned a default or a clamped end therefore cannot pass as unchanged.
    param->setValueNotifyingHost (0.3f);
    const float before = param->getValue();

    // fromUTF8 keeps multibyte unit text intact on its way to the parser.
    const float typed = param->getValueForText (juce::String::fromUTF8 (c.text.c_str()));
    // The tolerance has a relative part and an absolute part of 1e-4. This leaves room when the
    // expected value is 0, and keeps the bound positive for -3.5 (-3.5e-5 + 1e-4).
    if (c.value.has_value())
        EXPECT_NEAR (param->convertFrom0to1 (typed), *c.value, *c.value * 1e-5f + 1e-4f);
    else
        EXPECT_EQ (typed, before);
}

// Each table name becomes the case's test name, for example .../WidthPlain.
INSTANTIATE_TEST_SUITE_P (Parameters, TypedTextReading, testing::ValuesIn (typedTexts),
                          [] (const testing::TestParamInfo<TypedText>& testCase) { return std::string (testCase.param.name); });

namespace
{
// Values are normalised: 0 and 1 for a switch, the choice's index over 1.
const TypedText namedValueTexts[] = {
    { "SwitchOwnText", "mono_compatible", "Off", 0.0f },
    { "SwitchOwnTextAnyCase", "bypass", "oN", 1.0f },
    { "SwitchYes", "split", "YES", 1.0f },
    { "SwitchNo", "split", "no", 0.0f },
    { "SwitchTrue", "linear_phase", "True", 1.0f },
    { "SwitchFalse", "linear_phase", "false", 0.0f },
    { "SwitchOne", "xover2_on", "1", 1.0f },
    { "SwitchZero", "xover2_on", "0", 0.0f },
    { "SwitchWithSpaces", "s3_mono", " off\t", 0.0f },
    { "InPhaseMaybe", "mono_compatible", "maybe", std::nullopt },
    { "BypassMaybe", "bypass", "maybe", std::nullopt },
    { "SwitchEmpty", "split", "", std::nullopt },
    { "SwitchSpacesOnly", "split", "  ", std::nullopt },
    { "SwitchTwo", "split", "2", std::nullopt },
    { "SwitchOneWithDecimals", "split", "1.0", std::nullopt },
    { "SwitchMinusOne", "s1_on", "-1", std::nullopt },
    { "SwitchTwoWords", "s1_on", "on off", std::nullopt },
    { "QualityOwnText", "linear_quality", "High", 1.0f },
    { "QualityAnyCase", "linear_quality", "low LATENCY", 0.0f },
    { "QualityIndex", "linear_quality", "1", 1.0f },
    { "QualityUnknown", "linear_quality", "x", std::nullopt },
    { "QualityNormal", "linear_quality", "Normal", std::nullopt },
    { "QualityPartOfAName", "linear_quality", "Low", std::nullopt },
    { "QualityEmpty", "linear_quality", "", std::nullopt },
    { "QualitySwitchWord", "linear_quality", "on", std::nullopt },
    { "QualityIndexBeyondTheChoices", "linear_quality", "2", std::nullopt },
};

class NamedValueReading : public testing::TestWithParam<TypedText>
{
};
} // namespace

// A switch or the choice takes text that names one of its values, and for
// any other text gives its current value back, whichever value that is.
TEST_P (NamedValueReading, SetsTheNamedValueOrLeavesTheValue)
{
    const auto& c = GetParam();
    ZelTovinAudioProcessor p;
    auto* param = p.apvts.getParameter (c.id);
    ASSERT_NE (param, nullptr);

    // Starting from both ends, a refused text must echo whichever value was set. An accepted one
    // must give its named value from either start.
    for (const float before : { 0.0f, 1.0f })
    {
        param->setValueNotifyingHost (before);
        // Exact equality is expected: switches and the choice give normalised 0 or 1, not a near
        // value.
        EXPECT_EQ (param->getValueForText (juce::String::fromUTF8 (c.text.c_str())), c.value.value_or (before)) << "from " << before;
    }
}

INSTANTIATE_TEST_SUITE_P (Parameters, NamedValueReading, testing::ValuesIn (namedValueTexts),
                          [] (const testing::TestParamInfo<TypedText>& testCase) { return std::string (testCase.param.name); });

// At the midpoint, 0.5 maps to the geometric mean, sqrt(20 × 20000) ≈ 632.5 Hz, which is what a
// logarithmic mapping gives. Snap limits values outside the range to its nearer end.
TEST (Parameters, LogMappingRoundTripsDefaults)
{
    for (const float f : { 20.0f, 500.0f, 1200.0f, 20000.0f })
    {
        const float v = params::logRangeTo0to1 (20.0f, 20000.0f, f);
        // The round trip must hold to one part in a million, including at both ends of the range.
        EXPECT_NEAR (params::logRangeFrom0to1 (20.0f, 20000.0f, v), f, f * 1e-6f);
    }
    EXPECT_FLOAT_EQ (params::logRangeFrom0to1 (20.0f, 20000.0f, 0.5f), std::sqrt (20.0f * 20000.0f));
    EXPECT_FLOAT_EQ (params::logRangeSnap (40.0f, 16000.0f, 10.0f), 40.0f);
    EXPECT_FLOAT_EQ (params::logRangeSnap (40.0f, 16000.0f, 30000.0f), 16000.0f);
}

namespace
{
// One frequency parameter, a text in the parameter's own format, and the float it must store
// exactly.
struct TypedFrequency
{
    juce::String id;
    juce::String typed; // in the parameter's own text format
    float value;
};

// Builds the cases at run time, because the crossover IDs come from params::xoverId.
std::vector<TypedFrequency> typedFrequencies()
{
    const std::pair<const char*, float> roundValues[] = {
        { "20 Hz", 20.0f }, { "100 Hz", 100.0f }, { "1.0 kHz", 1000.0f },
        { "10 kHz", 10000.0f }, { "16 kHz", 16000.0f }, { "20 kHz", 20000.0f },
    };

    std::vector<TypedFrequency> cases;
    for (const auto& [typed, value] : roundValues)
    {
        // The range parameters span 20 Hz to 20 kHz, so all six round values apply to both.
        for (const char* id : { "range_lo", "range_hi" })
            cases.push_back ({ id, typed, value });
        // The crossovers span 40 Hz to 16 kHz.
        if (value >= 40.0f && value <= 16000.0f)
            for (int n = 1; n <= params::numCrossovers; ++n)
                cases.push_back ({ params::xoverId (n), typed, value });
    }
    // Each round value gives two range cases. The four values between 40 Hz and 16 kHz (100 Hz,
    // 1.0 kHz, 10 kHz and 16 kHz) also give one case per crossover; 20 Hz and 20 kHz do not.
    return cases;
}

class TypedFrequencyReadsBack : public testing::TestWithParam<TypedFrequency>
{
};
} // namespace

// Typed text goes to the host as a normalised float and comes back through
// the mapping: the stored value and its text must be what was typed.
TEST_P (TypedFrequencyReadsBack, AsTyped)
{
    const auto& c = GetParam();
    ZelTovinAudioProcessor p;
    auto* param = p.apvts.getParameter (c.id);
    ASSERT_NE (param, nullptr);

    // Follows the host's path: text to a normalised value, then set with notification.
    param->setValueNotifyingHost (param->getValueForText (c.typed));
    // Exact equality: the stored plain value must be the typed float itself, not a near neighbour.
    EXPECT_EQ (rawParam (p, c.id), c.value);
    // The formatter must give the typed text back.
    EXPECT_EQ (param->getCurrentValueAsText(), c.typed);

    // The saved state holds the value as typed.
    const auto xml = p.apvts.copyState().createXml();
    // createXml returns a pointer, so it is checked before use.
    ASSERT_NE (xml, nullptr);
    // Each parameter's child element is found by its "id" attribute.
    auto* element = xml->getChildByAttribute ("id", c.id);
    ASSERT_NE (element, nullptr);
    // The saved "value" attribute, parsed back, must equal the typed float exactly.
    EXPECT_EQ (element->getStringAttribute ("value").getFloatValue(), c.value);
}

INSTANTIATE_TEST_SUITE_P (Parameters, TypedFrequencyReadsBack, testing::ValuesIn (typedFrequencies()),
                          [] (const testing::TestParamInfo<TypedFrequency>& testCase)
                          {
                              // Turns '.' into 'p' and removes spaces so the name is valid: xover3
                              // with "1.0 kHz" gives "xover3_1p0kHz".
                              return (testCase.param.id + "_" + testCase.param.typed.replaceCharacter ('.', 'p').removeCharacters (" ")).toStdString();
                          });
