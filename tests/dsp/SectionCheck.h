#pragma once

#include "dsp/Biquad.h"

#include <gtest/gtest.h>

namespace tovin::test
{
// The two sections have exactly the same five coefficients.
inline void expectSameSection (const wdsp::Biquad& actual, const wdsp::Biquad& expected)
{
    EXPECT_EQ (actual.b0, expected.b0);
    EXPECT_EQ (actual.b1, expected.b1);
    EXPECT_EQ (actual.b2, expected.b2);
    EXPECT_EQ (actual.a1, expected.a1);
    EXPECT_EQ (actual.a2, expected.a2);
}
} // namespace tovin::test
