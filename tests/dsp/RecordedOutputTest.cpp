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
      { 949.38459191675861, 971.8743506153744, -78.281124344400411, -9.3863379771419204, -12.167623525570889 } },
    { "phaseRotationNarrowRange",
      { 909.80989944147677, 931.1465749673647, 560.20901410313525, 55.414532814269478, 8.9437892477162677 } },
    { "inPhase",
      { 1813.8483919061102, 1801.6667990625158, -77.391259262409577, 27.822409609884744, -70.179629120484606 } },
    { "inPhaseNarrowRange",
      { 1254.7459349854021, 1253.6165670656101, 476.18508570742887, -9.1309174411635468, -33.226300333002655 } },
    { "splitInPhase",
      { 2388.2506044518477, 2360.5164394528924, -644.01718411850231, 27.337949606542679, -69.695166627590879 } },
    { "splitRotatingListening",
      { 44.636591200266842, 45.25844377169819, -6.6867641625047414, -3.8325424630797897, -11.052412575102721 } },
    { "linearLowSplitMoving",
      { 1843.5205067784184, 1850.1666186885759, -464.94905280197742, -30.176743320400661, 29.933582434698593 } },
    { "linearHighSplitMoving",
      { 1639.187434472472, 1649.9609136155864, -452.29636504118236, 26.034975360705161, 11.739171786346333 } },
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
