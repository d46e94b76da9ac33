#include "engine/Parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

namespace params
{
juce::String xoverId (int n) { return "xover" + juce::String (n); }
juce::String xoverOnId (int n) { return xoverId (n) + "_on"; }
juce::String sectionOnId (int n) { return "s" + juce::String (n) + "_on"; }
juce::String sectionWidthId (int n) { return "s" + juce::String (n) + "_width"; }
juce::String sectionMonoId (int n) { return "s" + juce::String (n) + "_mono"; }

float logRangeFrom0to1 (float start, float end, float normalised)
{
    return (float) (start * std::pow ((double) end / start, (double) normalised));
}

float logRangeTo0to1 (float start, float end, float value)
{
    return std::log (value / start) / std::log (end / start);
}

float logRangeSnap (float start, float end, float value)
{
    if (value < start)
        return start;
    if (! (value <= end)) // NaN too
        return end;

    // A value reaches the parameter as a normalised float, whose rounding
    // moves it by up to about 3e-7 of itself (10000 Hz comes back as
    // 9999.99). Within a millionth of a whole hertz it is that hertz, so that
    // typed round values are stored and read back as typed.
    const float whole = std::round (value);
    return std::abs (value - whole) <= value * 1.0e-6f ? whole : value;
}

juce::NormalisableRange<float> logFrequencyRange (float start, float end)
{
    return { start, end, logRangeFrom0to1, logRangeTo0to1, logRangeSnap };
}

juce::String degreesToText (float value, int)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return juce::String (static_cast<int> (std::nearbyint (value))) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String decibelsToText (float value, int)
{
    return (value > 0.05f ? "+" : "") + juce::String (value, 1) + " dB";
}

juce::String frequencyToText (float value, int)
{
    if (value >= 10000.0f)
        return juce::String (value / 1000.0f) + " kHz";
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 1) + " kHz";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

namespace
{
struct Unit
{
    const char* text; // UTF-8, as the parameter displays it
    double factor;
};

constexpr Unit degreeUnits[] = { { "\xc2\xb0", 1.0 } };
constexpr Unit decibelUnits[] = { { "dB", 1.0 } };
constexpr Unit frequencyUnits[] = { { "Hz", 1.0 }, { "kHz", 1000.0 }, { "k", 1000.0 } };

bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Reads text that is exactly one number: white space, an optional sign,
// digits with a full stop or a comma as the decimal mark, an optional
// exponent, optionally one of the units (white space before it allowed),
// white space. NaN for any other text, and for a number a float cannot hold.
template <size_t numUnits>
float readNumber (const juce::String& text, const Unit (&units)[numUnits])
{
    constexpr float refused = std::numeric_limits<float>::quiet_NaN();
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    std::string number;
    const auto takeDigits = [&p, &number]
    {
        int count = 0;
        for (; isAsciiDigit (*p); ++p, ++count)
            number += (char) *p;
        return count;
    };
    const auto takeSign = [&p, &number]
    {
        if (*p == '+' || *p == '-')
            number += (char) p.getAndAdvance();
    };

    takeSign();
    int mantissaDigits = takeDigits();
    if (*p == '.' || *p == ',')
    {
        number += '.';
        ++p;
        mantissaDigits += takeDigits();
    }
    if (mantissaDigits == 0)
        return refused;
    if (*p == 'e' || *p == 'E')
    {
        number += (char) p.getAndAdvance();
        takeSign();
        if (takeDigits() == 0)
            return refused;
    }

    const auto unitText = juce::String (p).trimStart();
    double factor = 1.0;
    if (unitText.isNotEmpty())
    {
        const auto* unit = std::find_if (std::begin (units), std::end (units),
                                         [&unitText] (const Unit& u) { return unitText == juce::String (juce::CharPointer_UTF8 (u.text)); });
        if (unit == std::end (units))
            return refused;
        factor = unit->factor;
    }

    // The classic locale reads a full stop whatever the process's locale is,
    // and fails rather than overflow.
    std::istringstream in (number);
    in.imbue (std::locale::classic());
    double value = 0.0;
    in >> value;
    value *= factor;
    if (in.fail() || ! (std::abs (value) <= (double) std::numeric_limits<float>::max()))
        return refused;
    return (float) value;
}

// A float parameter whose typed text goes through its attributes' reading
// function: text that function refuses (NaN) leaves the value as it is, and a
// number outside the range is limited as the range limits it. The framework's
// text reading has no way to fail, so the current value is the answer.
class FloatParameter final : public juce::AudioParameterFloat
{
public:
    FloatParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                    const juce::NormalisableRange<float>& valueRange, float defaultValue,
                    const juce::AudioParameterFloatAttributes& attributes)
        : AudioParameterFloat (parameterId, parameterName, valueRange, defaultValue, attributes), read (attributes.getValueFromStringFunction())
    {
    }

    float getValueForText (const juce::String& text) const override
    {
        const float typed = read (text);
        return convertTo0to1 (std::isnan (typed) ? get() : range.snapToLegalValue (typed));
    }

private:
    const std::function<float (const juce::String&)> read;
};

// A switch or a choice whose typed text must name one of its values: the
// value's own text or its index (0, 1, ...), and for a switch also on, yes
// and true or off, no and false, in any case, with white space around
// allowed. Any other text leaves the value as it is, as for a float
// parameter; the framework would read it as off or as the first choice.
template <typename Base>
class NamedValuesParameter final : public Base
{
public:
    using Base::Base;

    float getValueForText (const juce::String& text) const override
    {
        static const juce::StringArray switchWords[] = { { "off", "no", "false" }, { "on", "yes", "true" } };
        constexpr bool isSwitch = std::is_base_of_v<juce::AudioParameterBool, Base>;

        // The framework's parameter classes make these overrides private.
        const juce::AudioProcessorParameter& parameter = *this;
        const auto typed = text.trim();
        const int last = parameter.getNumSteps() - 1;
        for (int index = 0; index <= last; ++index)
        {
            const float normalised = (float) index / (float) last;
            if (typed.equalsIgnoreCase (parameter.getText (normalised, 1024)) || typed == juce::String (index)
                || (isSwitch && switchWords[index].contains (typed, true)))
                return normalised;
        }
        return parameter.getValue();
    }
};
} // namespace

float textToDegrees (const juce::String& text)
{
    return readNumber (text, degreeUnits);
}

float textToDecibels (const juce::String& text)
{
    return readNumber (text, decibelUnits);
}

float textToFrequency (const juce::String& text)
{
    return readNumber (text, frequencyUnits);
}

juce::AudioParameterFloatAttributes degreesAttributes()
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction (degreesToText).withValueFromStringFunction (textToDegrees);
}

juce::AudioParameterFloatAttributes frequencyAttributes()
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction (frequencyToText).withValueFromStringFunction (textToFrequency);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = FloatParameter;
    using Bool = NamedValuesParameter<juce::AudioParameterBool>;
    using Choice = NamedValuesParameter<juce::AudioParameterChoice>;
    const auto id = [] (const juce::String& s) { return juce::ParameterID { s, versionHint }; };
    const juce::NormalisableRange<float> degreesRange { 0.0f, 180.0f, 1.0f };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<Float> (id ("width"), "Width", degreesRange, 90.0f, degreesAttributes()),
                std::make_unique<Float> (id ("range_lo"), "Range low", logFrequencyRange (20.0f, 20000.0f), 20.0f, frequencyAttributes()),
                std::make_unique<Float> (id ("range_hi"), "Range high", logFrequencyRange (20.0f, 20000.0f), 20000.0f, frequencyAttributes()),
                std::make_unique<Bool> (id ("mono_compatible"), "In phase", true),
                std::make_unique<Bool> (id ("bypass"), "Bypass", false),
                std::make_unique<Bool> (id ("linear_phase"), "Linear phase", false),
                std::make_unique<Choice> (id ("linear_quality"), "Linear phase quality", juce::StringArray { "Low latency", "High" }, 0),
                std::make_unique<Float> (id ("output_gain"), "Output", juce::NormalisableRange<float> { -24.0f, 6.0f, 0.1f }, 0.0f,
                                         juce::AudioParameterFloatAttributes()
                                             .withStringFromValueFunction (decibelsToText)
                                             .withValueFromStringFunction (textToDecibels)),
                std::make_unique<Bool> (id ("split"), "Split", false));

    for (int n = 1; n <= numCrossovers; ++n)
        layout.add (std::make_unique<Bool> (id (xoverOnId (n)), "Crossover " + juce::String (n) + " on", n == 1));

    constexpr float crossoverDefaults[numCrossovers] = { 500.0f, 200.0f, 500.0f, 1200.0f, 3000.0f, 6000.0f, 12000.0f };
    for (int n = 1; n <= numCrossovers; ++n)
        layout.add (std::make_unique<Float> (id (xoverId (n)), "Crossover " + juce::String (n), logFrequencyRange (40.0f, 16000.0f),
                                             crossoverDefaults[n - 1], frequencyAttributes()));

    for (int n = 1; n <= numSections; ++n)
    {
        const juce::String name = "Section " + juce::String (n);
        layout.add (std::make_unique<Bool> (id (sectionOnId (n)), name + " on", true),
                    std::make_unique<Float> (id (sectionWidthId (n)), name + " width", degreesRange, 90.0f, degreesAttributes()),
                    std::make_unique<Bool> (id (sectionMonoId (n)), name + " in phase", true));
    }

    return layout;
}
} // namespace params
