#include "dsp/LaneKernels.h"

#include "EngineCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using tovin::test::EngineCase;
using tovin::test::Stereo;
using wdsp::LaneVariant;

// Runs a case with the given variant of the lane kernels, restoring the
// variant in use afterwards.
Stereo renderWith (LaneVariant variant, const EngineCase& c)
{
    const LaneVariant before = wdsp::activeLaneVariant();
    EXPECT_TRUE (wdsp::selectLaneVariant (variant));
    Stereo out = tovin::test::renderEngineCase (c);
    wdsp::selectLaneVariant (before);
    return out;
}

class LaneVariants : public testing::TestWithParam<EngineCase>
{
};

// Whatever processor runs the tests: the baseline always, the wide variant
// where the processor has it.
TEST_P (LaneVariants, WideAndBaselineGiveTheSameOutput)
{
    if (! wdsp::laneVariantSupported (LaneVariant::avx2))
        GTEST_SKIP() << "this processor has no AVX2; only the baseline variant can run";

    const Stereo baseline = renderWith (LaneVariant::sse2, GetParam());
    const Stereo wide = renderWith (LaneVariant::avx2, GetParam());

    float peak = 0.0f;
    for (size_t i = 0; i < baseline.size(); ++i)
        peak = std::max ({ peak, std::abs (baseline.left[i]), std::abs (baseline.right[i]) });
    ASSERT_GT (peak, 0.01f);

    const double tolerance = 1e-9 * peak;
    for (size_t i = 0; i < baseline.size(); ++i)
    {
        ASSERT_NEAR (wide.left[i], baseline.left[i], tolerance) << "left sample " << i;
        ASSERT_NEAR (wide.right[i], baseline.right[i], tolerance) << "right sample " << i;
    }
}

// The index of the first sample whose bits differ, or -1.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (long) i;
    return -1;
}

// The portable variant (the only one on processors other than x86-64) runs
// everywhere, so here every variant is held to its output bit for bit.
TEST_P (LaneVariants, EveryVariantGivesThePortableOutputBitForBit)
{
    const Stereo portable = renderWith (LaneVariant::generic, GetParam());
    for (auto variant : { LaneVariant::sse2, LaneVariant::avx2 })
    {
        if (! wdsp::laneVariantSupported (variant))
            continue;
        const Stereo out = renderWith (variant, GetParam());
        const char* name = variant == LaneVariant::sse2 ? "sse2" : "avx2";
        ASSERT_EQ (out.size(), portable.size());
        EXPECT_EQ (firstDifference (out.left, portable.left), -1) << name << " left";
        EXPECT_EQ (firstDifference (out.right, portable.right), -1) << name << " right";
    }
}

INSTANTIATE_TEST_SUITE_P (Roads, LaneVariants, testing::ValuesIn (tovin::test::engineCases),
                          tovin::test::engineCaseName);

TEST (LaneVariants, BaselineIsAlwaysSupportedAndAMissingVariantIsRefused)
{
    EXPECT_TRUE (wdsp::laneVariantSupported (LaneVariant::generic));
#if WDSP_X86_64
    EXPECT_TRUE (wdsp::laneVariantSupported (LaneVariant::sse2));
#endif
    const LaneVariant before = wdsp::activeLaneVariant();
    const bool wide = wdsp::laneVariantSupported (LaneVariant::avx2);
    EXPECT_EQ (wdsp::selectLaneVariant (LaneVariant::avx2), wide);
    EXPECT_EQ (wdsp::activeLaneVariant(), wide ? LaneVariant::avx2 : before);
    wdsp::selectLaneVariant (before);
}
} // namespace
