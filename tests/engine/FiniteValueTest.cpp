// The guard that every saved value (host state or preset file) passes before
// it reaches a parameter: the leading number, as the framework reads numbers,
// and only when it is finite as a float.
#include "engine/StateGuard.h"

#include <gtest/gtest.h>

#include <optional>

struct ValueCase
{
    const char* label;
    const char* text;
    std::optional<float> expected;
};

void PrintTo (const ValueCase& c, std::ostream* os) { *os << c.label; }

class ParameterValueText : public testing::TestWithParam<ValueCase>
{
};

TEST_P (ParameterValueText, GivesOnlyFiniteNumbers)
{
    const auto& c = GetParam();
    EXPECT_EQ (stateguard::parseFiniteValue (c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Texts, ParameterValueText,
    testing::Values (ValueCase { "Integer", "90", 90.0f }, ValueCase { "Negative", "-3.5", -3.5f },
                     ValueCase { "Exponent", "1e-05", 1e-05f }, ValueCase { "Padded", " 12.25 ", 12.25f }, ValueCase { "LeadingPoint", ".5", 0.5f },
                     ValueCase { "FloatMaximum", "3.4e38", 3.4e38f }, ValueCase { "NaN", "nan", std::nullopt },
                     ValueCase { "NaNUpperCase", "NaN", std::nullopt }, ValueCase { "Infinity", "inf", std::nullopt },
                     ValueCase { "NegativeInfinity", "-inf", std::nullopt }, ValueCase { "BeyondFloat", "1e39", std::nullopt },
                     ValueCase { "BeyondDouble", "1e400", std::nullopt }, ValueCase { "Empty", "", std::nullopt },
                     ValueCase { "Word", "wide", std::nullopt }, ValueCase { "TrailingText", "12abc", 12.0f },
                     ValueCase { "LeadingPlus", "+1", 1.0f }, ValueCase { "Comma", "1,5", 1.0f }),
    [] (const testing::TestParamInfo<ValueCase>& c) { return std::string (c.param.label); });
