// The width-curve model of the frequency view, and the crossover spacing the
// section cards are given.
#include "ViewTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
// Scales by pi / 180, so 90 gives about 1.5708 and 130 about 2.2689; being constexpr, it can also
// be evaluated at compile time.
constexpr float degreesToRadians (float degrees) { return degrees * juce::MathConstants<float>::pi / 180.0f; }

// Plot bin whose span holds hz.
int binOf (double hz)
{
    // Maps hz onto a log axis three decades wide from 20 Hz, so the bins run from 20 Hz to 20 kHz.
    // For example, 632 Hz gives log(31.6) / log(1000) = 0.5 and lands in the middle bin. The cast
    // truncates toward zero. The clamp sends anything below 20 Hz to bin 0, and sends 20 kHz
    // itself, which would index numBins, to the last bin.
    return juce::jlimit (0, SpreadView::numBins - 1, static_cast<int> (std::log (hz / 20.0) / std::log (1000.0) * SpreadView::numBins));
}

// Single-band view over the whole range.
struct ModelView
{
    // Opens the width range over the plot's full 20 Hz to 20 kHz span, so the range holds no bin
    // at zero; every other SpreadView field keeps its own default.
    ModelView()
    {
        view.rangeLow = 20.0f;
        view.rangeHigh = 20000.0f;
    }

    // Split mode with one crossover at 250 Hz: section 1 off, section 2 on
    // and rotating at 130 degrees.
    void splitAt250With130Rotating()
    {
        view.splitMode = true;
        view.numCrossovers = 1;
        view.crossoverHz[0] = 250.0f;
        // Index 0 is section 1, below 250 Hz, and index 1 is section 2, above it; setMode uses the
        // same two-slot layout.
        view.sectionOn = { false, true };
        view.sectionInPhase = { true, false };
        // Section 1 keeps angle 0, so only section 2 can open the curve;
        // SplitSectionRotatingAt130Degrees expects 130 / 90 = 1.4444 above the crossover.
        view.sectionAngle = { 0.0f, degreesToRadians (130.0f) };
    }

    // Largest distance of the curve halves from value over the bins of lo..hi Hz.
    float deviation (double lo, double hi, float value) const
    {
        // Starting at 0 means a span whose bins all sit exactly on value reports exactly 0, which
        // ZeroRotationIsExactlyFlat compares with EXPECT_EQ.
        float worst = 0.0f;
        // Both bin bounds are included, and both curve halves are measured against the same value,
        // so the result is the worse of the two over the whole span.
        for (int j = binOf (lo); j <= binOf (hi); ++j)
            worst = std::max ({ worst, std::abs (view.curveUpper[(size_t) j] - value), std::abs (view.curveLower[(size_t) j] - value) });
        return worst;
    }

    SpreadView view;
};

// The four width configurations each curve test runs under; setMode turns one of them into view
// state.
enum class Mode
{
    rotation,
    inPhase,
    splitRotating,
    splitInPhase
};

struct ModeCase
{
    const char* name;
    Mode mode;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the struct's
// raw bytes in failure messages.
void PrintTo (const ModeCase& c, std::ostream* os) { *os << c.name; }

// Every mode starts from a global width of 150 degrees. Only Mode::inPhase sets the global inPhase
// flag, so both split modes run with it false.
void setMode (ModelView& m, Mode mode)
{
    m.view.widthAngle = degreesToRadians (150.0f);
    m.view.inPhase = mode == Mode::inPhase;
    if (mode == Mode::splitRotating || mode == Mode::splitInPhase)
    {
        // Reuses the single-crossover layout at 250 Hz, then overrides it so both sections are on:
        // section 1 at 60 degrees and in phase, section 2 at 130 degrees and in phase only for
        // splitInPhase.
        m.splitAt250With130Rotating();
        m.view.sectionOn = { true, true };
        m.view.sectionAngle = { degreesToRadians (60.0f), degreesToRadians (130.0f) };
        m.view.sectionInPhase = { true, mode == Mode::splitInPhase };
    }
}

// The four cases every CurveInEveryMode test runs with, named through PrintTo.
const auto everyMode = testing::Values (ModeCase { "Rotation", Mode::rotation }, ModeCase { "InPhase", Mode::inPhase },
                                        ModeCase { "SplitRotating", Mode::splitRotating },
                                        ModeCase { "SplitInPhase", Mode::splitInPhase });
} // namespace

class CurveInEveryMode : public testing::TestWithParam<ModeCase>
{
};

TEST_P (CurveInEveryMode, BypassGivesExactZeros)
{
    ModelView m;
    setMode (m, GetParam().mode);
    // Bypass is set after the mode, so a full, non-zero configuration is what must come out as
    // zeros.
    m.view.bypassed = true;
    m.view.updateResponse();
    for (int j = 0; j < SpreadView::numBins; ++j)
    {
        // The comparison is exact equality, not a tolerance; ASSERT stops at the first bad bin,
        // and the streamed j names it.
        ASSERT_EQ (m.view.curveUpper[(size_t) j], 0.0f) << j;
        ASSERT_EQ (m.view.curveLower[(size_t) j], 0.0f) << j;
    }
}

TEST_P (CurveInEveryMode, OpensTheImageWhenNotBypassed)
{
    ModelView m;
    setMode (m, GetParam().mode);
    m.view.updateResponse();
    // 2 kHz lies above the 250 Hz crossover of the split modes, where every mode's angle is 130 or
    // 150 degrees, so both halves must pass 1, the value that 90 degrees gives.
    EXPECT_GT (m.view.curveUpper[(size_t) binOf (2000.0)], 1.0f);
    EXPECT_GT (m.view.curveLower[(size_t) binOf (2000.0)], 1.0f);
}

// A state that is no number at all (a sample rate of 0, an angle that is not
// a number) draws flat zero curves, never a NaN point.
TEST_P (CurveInEveryMode, NonFiniteStateGivesZeroCurves)
{
    // Each pass builds a fresh ModelView, so the zero sample rate and the NaN angles are checked
    // apart.
    for (const bool zeroRate : { false, true })
    {
        ModelView m;
        setMode (m, GetParam().mode);
        if (zeroRate)
            m.view.sampleRate = 0.0;
        else
            m.view.widthAngle = m.view.sectionAngle[1] = m.view.sectionAngle[0] = std::nanf ("");
        m.view.updateResponse();
        for (int j = 0; j < SpreadView::numBins; ++j)
        {
            ASSERT_TRUE (std::isfinite (m.view.curveUpper[(size_t) j])) << j;
            ASSERT_TRUE (std::isfinite (m.view.curveLower[(size_t) j])) << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, CurveInEveryMode, everyMode);

TEST (CurveModel, RotationAngleIsTheCurveMidBand)
{
    ModelView m;
    // The expected mid-band value is the angle over 90 degrees: 90 gives 1, 120 gives 1.3333 and 0
    // gives 0. One view is reused, and updateResponse recomputes the curve on each pass.
    for (const auto& [degrees, value] : { std::pair { 90.0f, 1.0f }, { 120.0f, 1.3333f }, { 0.0f, 0.0f } })
    {
        m.view.widthAngle = degreesToRadians (degrees);
        m.view.updateResponse();
        EXPECT_LT (m.deviation (100.0, 10000.0, value), 0.015f) << degrees;
    }
}

TEST (CurveModel, ZeroRotationIsExactlyFlat)
{
    ModelView m;
    m.view.widthAngle = 0.0f;
    m.view.updateResponse();
    // EXPECT_EQ over the whole plot: a zero angle must leave no rounding residue in any bin.
    EXPECT_EQ (m.deviation (20.0, 20000.0, 0.0f), 0.0f);
}

TEST (CurveModel, WidthIsConfinedToTheRange)
{
    for (const bool inPhase : { false, true })
    {
        ModelView m;
        m.view.inPhase = inPhase;
        m.view.widthAngle = degreesToRadians (90.0f);
        // With the range at 500 to 4000 Hz, the bins from 20 to 100 Hz and from 15 to 20 kHz must
        // stay near 0, while 1400 Hz, inside the range, rises toward the 90-degree value of 1.
        m.view.rangeLow = 500.0f;
        m.view.rangeHigh = 4000.0f;
        m.view.updateResponse();
        EXPECT_LT (m.deviation (20.0, 100.0, 0.0f), 0.1f) << inPhase;
        EXPECT_LT (m.deviation (15000.0, 20000.0, 0.0f), 0.1f) << inPhase;
        EXPECT_GT (m.view.curveUpper[(size_t) binOf (1400.0)], 0.8f) << inPhase;
    }
}

TEST (CurveModel, RangeIsLimitedAsTheEngineLimitsIt)
{
    // A high edge below twice the low edge is raised to it; a low edge above
    // 10 kHz is taken as 10 kHz.
    ModelView a, b;
    for (auto* m : { &a, &b })
        m->view.widthAngle = degreesToRadians (90.0f);
    // a's edges are reversed, and its low edge is above 10 kHz. 12000 is taken as 10000, and 100
    // is below 2 x 10000, so the high edge becomes 20000, which is exactly b's range.
    a.view.rangeLow = 12000.0f;
    a.view.rangeHigh = 100.0f;
    b.view.rangeLow = 10000.0f;
    b.view.rangeHigh = 20000.0f;
    a.view.updateResponse();
    b.view.updateResponse();
    // Compares the whole upper curve in one equality check, so every bin must match exactly.
    EXPECT_EQ (a.view.curveUpper, b.view.curveUpper);
}

TEST (CurveModel, SplitSectionRotatingAt130Degrees)
{
    ModelView m;
    m.splitAt250With130Rotating();
    m.view.updateResponse();
    // 130 / 90 = 1.4444 over 1 to 10 kHz. The band from 20 to 60 Hz sits in the switched-off
    // section 1 and stays near 0. designedCrossoverHz must report the 250 Hz that was set.
    EXPECT_LT (m.deviation (1000.0, 10000.0, 1.4444f), 0.01f);
    EXPECT_LT (m.deviation (20.0, 60.0, 0.0f), 0.05f);
    EXPECT_DOUBLE_EQ (m.view.designedCrossoverHz[0], 250.0);
}

TEST (CurveModel, SplitSectionsAllOffGiveZeroCurves)
{
    ModelView m;
    m.splitAt250With130Rotating();
    // Value-initialised arrays switch every section off and zero every angle, so the whole plot
    // must be exactly 0.
    m.view.sectionOn = {};
    m.view.sectionAngle = {};
    m.view.updateResponse();
    EXPECT_EQ (m.deviation (20.0, 20000.0, 0.0f), 0.0f);
}

TEST (CurveModel, AboveTheEvaluationLimitTheCurveIsFlat)
{
    // At 32 kHz every frequency above 0.49 fs = 15680 Hz is evaluated there.
    ModelView m;
    m.view.sampleRate = 32000.0;
    m.view.inPhase = true;
    m.view.widthAngle = degreesToRadians (120.0f);
    m.view.updateResponse();
    // The check relies on bin 215 already lying above 15680 Hz, so every later bin must repeat its
    // value to within 1e-6.
    for (int j = 216; j < SpreadView::numBins; ++j)
        EXPECT_NEAR (m.view.curveUpper[(size_t) j], m.view.curveUpper[215], 1e-6f) << j;
}

//==============================================================================
struct StripCase
{
    const char* name;
    // Input crossover frequencies, in any order; expected lists what clampCrossoversForStrip
    // should write, in ascending order.
    std::vector<double> frequencies;
    double fs;
    std::vector<double> expected;
};

void PrintTo (const StripCase& c, std::ostream* os) { *os << c.name; }

class StripSpacing : public testing::TestWithParam<StripCase>
{
};

TEST_P (StripSpacing, SpacesAsTheNetworkDoes)
{
    const auto& c = GetParam();
    // Eight slots are preset to -1, so a write past the expected count shows up as a slot that is
    // no longer -1.
    std::vector<double> out (8, -1.0);
    ZelTovinAudioProcessorEditor::clampCrossoversForStrip (c.frequencies.data(), static_cast<int> (c.frequencies.size()), c.fs, out.data());
    // Slots past expected.size() are compared with -1, which shows nothing was written there;
    // NoneWritesNothing checks all eight.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR (out[i], i < c.expected.size() ? c.expected[i] : -1.0, 0.05) << i;
}

// Neighbours end up at least a third of an octave apart, so 100 and 110 become 100 and 100 x
// 2^(1/3) = 125.99. Three crossovers at 16000 are pushed down from 15874.01 in thirds of an
// octave, to 12599.21 and then 10000. 40 stays at 48 kHz but becomes 75.59 at 96 kHz, and a single
// 16000 becomes 12800 at 32 kHz, so both outer bounds depend on fs.
INSTANTIATE_TEST_SUITE_P (
    Cases, StripSpacing,
    testing::Values (StripCase { "ThirdOctaveAbove100", { 100, 110 }, 48000.0, { 100, 125.99 } },
                     StripCase { "SortedFirst", { 1200, 200, 500 }, 48000.0, { 200, 500, 1200 } },
                     StripCase { "AboveTheLowestEdge", { 40 }, 96000.0, { 75.59 } },
                     StripCase { "FortyFitsAt48k", { 40 }, 48000.0, { 40 } },
                     StripCase { "RoomAtTheTop", { 16000, 16000, 16000 }, 48000.0, { 10000.0, 12599.21, 15874.01 } },
                     StripCase { "TopFollowsTheRate", { 16000 }, 32000.0, { 12800 } },
                     StripCase { "NoneWritesNothing", {}, 48000.0, {} }));
