#include "EngineCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using tovin::test::EngineCase;

// Sums over a case's output that change with any sample of it: the channels'
// energies, their product, and two signed sums weighted along time.
struct Fingerprint
{
    double leftEnergy, rightEnergy, product, leftWeighted, rightWeighted;
};

Fingerprint fingerprintOf (const tovin::test::Stereo& s)
{
    Fingerprint f {};
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double l = s.left[i], r = s.right[i], w = (double) (i % 7) - 3.0;
        f.leftEnergy += l * l;
        f.rightEnergy += r * r;
        f.product += l * r;
        f.leftWeighted += w * l;
        f.rightWeighted += w * r;
    }
    return f;
}

// The output of the straightforward one-signal-at-a-time engine, from
// before its filters ran four lanes wide and its remix was blocked.
struct Recorded
{
    const char* name;
    Fingerprint expected;
};

const Recorded recorded[] = {
    { "phaseRotation",
      { 949.38325238787797, 971.87458122584781, -82.300555767402201, -9.21808793485161, -11.915215273625108 } },
    { "phaseRotationNarrowRange",
      { 909.62040520349171, 930.95323050541072, 559.25738687569174, 55.332799883193729, 8.9195504333110875 } },
    { "inPhase",
      { 1817.9250785071386, 1805.5806909912098, -81.386547939381387, 27.651821462235944, -70.009036967396241 } },
    { "inPhaseNarrowRange",
      { 1256.1655689610652, 1255.0795593822875, 474.74377260384057, -9.218915326622664, -33.138300931714184 } },
    { "splitInPhase",
      { 2386.5793698844172, 2358.8427130018231, -642.34470469510973, 26.142896620545798, -68.50011821409862 } },
    { "splitRotatingListening",
      { 44.618694296786757, 45.243879429261511, -6.6661273848566154, -3.8328504842778557, -11.052162861157228 } },
    { "linearLowSplitMoving",
      { 1841.1543332101401, 1848.1201967107693, -462.40387926573851, -30.67648277387913, 30.117645440792813 } },
    { "linearHighSplitMoving",
      { 1638.9829778457984, 1649.7539593240792, -451.95762046668489, 25.77432850374278, 11.914314419978083 } },
};

class RecordedOutput : public testing::TestWithParam<EngineCase>
{
};

// Float outputs within rounding: the sums over 24000 samples of about 0.3
// agree to far better than one part in a million.
TEST_P (RecordedOutput, MatchesTheOutputBeforeTheVectorKernels)
{
    const Fingerprint* expected = nullptr;
    for (const auto& r : recorded)
        if (std::strcmp (r.name, GetParam().name) == 0)
            expected = &r.expected;
    ASSERT_NE (expected, nullptr) << "no recorded output";

    const Fingerprint actual = fingerprintOf (tovin::test::renderEngineCase (GetParam()));
    char text[256];
    std::snprintf (text, sizeof text, "output { %.17g, %.17g, %.17g, %.17g, %.17g }", actual.leftEnergy,
                   actual.rightEnergy, actual.product, actual.leftWeighted, actual.rightWeighted);
    SCOPED_TRACE (text);
    const double scale = std::sqrt (expected->leftEnergy * expected->rightEnergy);
    ASSERT_GT (scale, 1.0);
    const double tolerance = 1e-6 * scale;
    EXPECT_NEAR (actual.leftEnergy, expected->leftEnergy, tolerance);
    EXPECT_NEAR (actual.rightEnergy, expected->rightEnergy, tolerance);
    EXPECT_NEAR (actual.product, expected->product, tolerance);
    EXPECT_NEAR (actual.leftWeighted, expected->leftWeighted, tolerance);
    EXPECT_NEAR (actual.rightWeighted, expected->rightWeighted, tolerance);
}

INSTANTIATE_TEST_SUITE_P (Roads, RecordedOutput, testing::ValuesIn (tovin::test::engineCases),
                          tovin::test::engineCaseName);
} // namespace
