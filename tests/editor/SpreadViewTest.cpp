// The frequency view on its own: geometry, hit tests, the mouse and keys
// through its hooks, the spectrum and the readout.
#include "ViewTestSupport.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using viewtest::eventAt;

namespace
{
// 724 x 296 (the split layout) with one crossover at 500 Hz, its line at x 349.002.
struct OneCrossoverView
{
    OneCrossoverView()
    {
        view.setSize (724, 296);
        view.splitMode = true;
        view.numCrossovers = 1;
        view.crossoverHz[0] = 500.0f;
        // updateResponse must follow every change to numCrossovers or crossoverHz, because the hit
        // tests follow the spaced frequencies it computes (see HitTestsUseTheNetworkSpacing, where
        // designedCrossoverHz is read only after this call).
        view.updateResponse();
    }

    SpreadView view;
};

// Every hook call, as text, in order.
struct HookLog
{
    explicit HookLog (SpreadView& v)
    {
        // record builds one hook per name: the outer lambda fixes the name, and the inner one
        // appends it with the index, so a press on crossover 0 logs "dragStart0" and the global
        // width in single-band mode logs "widthStart-1".
        const auto record = [this] (const char* name) { return [this, name] (int i) { calls.push_back (name + std::to_string (i)); }; };
        v.onCrossoverDragStart = record ("dragStart");
        v.onCrossoverDragEnd = record ("dragEnd");
        v.onRemoveCrossover = record ("remove");
        v.onSectionSelected = record ("select");
        v.onSectionMenu = record ("menu");
        v.onDeleteSection = record ("delete");
        v.onWidthDragStart = record ("widthStart");
        v.onWidthDragEnd = record ("widthEnd");
        // Hooks that carry a value also keep the last one, so a test can check the frequency or
        // angle as well as the order of calls.
        v.onCrossoverMoved = [this] (int k, float hz) { calls.push_back ("move" + std::to_string (k)); lastHz = hz; };
        v.onAddCrossover = [this] (float hz) { calls.push_back ("add"); lastHz = hz; };
        v.onWidthDrag = [this] (int s, float degrees) { calls.push_back ("width" + std::to_string (s)); lastDegrees = degrees; };
    }

    std::vector<std::string> calls;
    float lastHz = 0.0f;
    float lastDegrees = 0.0f;
};

using Calls = std::vector<std::string>;

// lineX is where 500 Hz falls: the plot spans 724 - 48 = 676 px from x 34, so 34 + 676 ×
// log(25)/log(1000) = 34 + 315.002.
constexpr float lineX = 349.002f;
constexpr float centreY = 154.0f; // 296 / 2 + 6
} // namespace

struct HitCase
{
    const char* name;
    float x, y;
    bool split;
    int crossover, section;
};

// GoogleTest prints a parameter through PrintTo in failure messages and test names; only the case
// name is printed.
void PrintTo (const HitCase& c, std::ostream* os) { *os << c.name; }

class SpreadViewHits : public testing::TestWithParam<HitCase>
{
};

TEST_P (SpreadViewHits, FindCrossoverAndSection)
{
    const auto& c = GetParam();
    OneCrossoverView v;
    v.view.splitMode = c.split;
    // Confirms that lineX matches the view's own mapping, so every case below sits where its name
    // says.
    EXPECT_NEAR (v.view.frequencyToX (500.0f), lineX, 1e-3f);
    EXPECT_EQ (v.view.crossoverAt ({ c.x, c.y }), c.crossover);
    EXPECT_EQ (v.view.sectionAt ({ c.x, c.y }), c.section);
}

INSTANTIATE_TEST_SUITE_P (
    At724By296, SpreadViewHits,
    testing::Values (HitCase { "OnTheLine", lineX, centreY, true, 0, 0 }, HitCase { "Left6_4", lineX - 6.4f, centreY, true, 0, 0 },
                     HitCase { "Right6_4", lineX + 6.4f, centreY, true, 0, 1 },
                     HitCase { "Left6_6", lineX - 6.6f, centreY, true, -1, 0 },
                     HitCase { "Right6_6", lineX + 6.6f, centreY, true, -1, 1 },
                     HitCase { "TopOfHitBand", lineX, centreY - 118.0f, true, 0, 0 },
                     HitCase { "AboveHitBand", lineX, centreY - 118.5f, true, -1, -1 },
                     HitCase { "BottomOfHitBand", lineX + 20.0f, centreY + 118.0f, true, -1, 1 },
                     HitCase { "LeftOfPlot", 33.5f, centreY, true, -1, -1 }, HitCase { "PlotLeftEdge", 34.0f, centreY, true, -1, 0 },
                     HitCase { "PlotRightEdge", 710.0f, centreY, true, -1, 1 },
                     HitCase { "RightOfPlot", 710.5f, centreY, true, -1, -1 },
                     HitCase { "SingleBandOnTheLine", lineX, centreY, false, -1, -1 },
                     HitCase { "SingleBandInside", 200.0f, centreY, false, -1, -1 }));

TEST (SpreadViewGeometry, MapsXToFrequencyOnLogAxis)
{
    OneCrossoverView v;
    // Positions left of the plot clamp to 20 Hz and positions right of it clamp to 20 kHz.
    EXPECT_FLOAT_EQ (v.view.xToFrequency (34.0f), 20.0f);
    EXPECT_FLOAT_EQ (v.view.xToFrequency (0.0f), 20.0f);
    EXPECT_NEAR (v.view.xToFrequency (710.0f), 20000.0f, 0.01f);
    EXPECT_NEAR (v.view.xToFrequency (800.0f), 20000.0f, 0.01f);
    // 1000 Hz is 20 × 50, so it lies log(50)/log(1000) of the way along the 676 px axis.
    EXPECT_NEAR (v.view.xToFrequency (34.0f + 676.0f * std::log (50.0f) / std::log (1000.0f)), 1000.0f, 0.01f);
    EXPECT_NEAR (v.view.xToFrequency (lineX), 500.0f, 0.01f);
}

TEST (SpreadViewGeometry, OfTwoEquallyNearLinesTheLowerWins)
{
    // In a narrow view two crossovers a third of an octave apart are 5 px apart.
    OneCrossoverView v;
    // At 200 px wide the plot is 152 px, so 500 and 640 Hz are 152 × log(1.28)/log(1000) ≈ 5.4 px
    // apart, and both grab radii cover the midpoint.
    v.view.setSize (200, 296);
    v.view.numCrossovers = 2;
    v.view.crossoverHz[1] = 640.0f;
    v.view.updateResponse();
    const float a = v.view.frequencyToX (500.0f), b = v.view.frequencyToX (640.0f);
    const float middle = (a + b) / 2.0f;
    // The midpoint must be exactly equidistant in float, or the tie rule below would not be
    // tested.
    ASSERT_EQ (middle - a, b - middle);
    // On a tie the lower index wins, and one float step toward the upper line hands the hit to
    // crossover 1.
    EXPECT_EQ (v.view.crossoverAt ({ middle, centreY }), 0);
    EXPECT_EQ (v.view.crossoverAt ({ std::nextafter (middle, b), centreY }), 1);
}

TEST (SpreadViewGeometry, NoCrossoverInSplitModeIsOneSection)
{
    OneCrossoverView v;
    v.view.numCrossovers = 0;
    v.view.updateResponse();
    EXPECT_EQ (v.view.sectionAt ({ 600.0f, centreY }), 0);
    // With no crossover, the whole plot is section 0 and there is no line to grab.
    EXPECT_EQ (v.view.crossoverAt ({ 34.0f, centreY }), -1);
}

TEST (SpreadViewGeometry, HitTestsUseTheNetworkSpacing)
{
    // 100 and 110 Hz: the second is spaced to about 126 Hz, and its line is there.
    OneCrossoverView v;
    v.view.numCrossovers = 2;
    v.view.crossoverHz = { 100.0f, 110.0f };
    v.view.updateResponse();
    // The second crossover is drawn and hit at its spaced frequency, about 126 Hz, not at the 110
    // Hz that was set.
    EXPECT_NEAR (v.view.designedCrossoverHz[1], 126.0, 0.1);
    EXPECT_EQ (v.view.crossoverAt ({ v.view.frequencyToX (126.0f), centreY }), 1);
    // x(110) - x(100) = 676 × log(1.1)/log(1000) ≈ 9.33 px, so 3 px left of 110 Hz is about 6.33
    // px from the 100 Hz line, which is inside its radius.
    EXPECT_EQ (v.view.crossoverAt ({ v.view.frequencyToX (110.0f) - 3.0f, centreY }), 0);
}

//==============================================================================
struct PressCase
{
    const char* name;
    float x, y;
    juce::ModifierKeys mods;
    Calls expected;
};

void PrintTo (const PressCase& c, std::ostream* os) { *os << c.name; }

class SpreadViewPress : public testing::TestWithParam<PressCase>
{
};

TEST_P (SpreadViewPress, CallsHooksInOrder)
{
    const auto& c = GetParam();
    OneCrossoverView v;
    HookLog log (v.view);
    const juce::Point<float> at { c.x, c.y };
    // A press and a release at the same point with no drag in between: a crossover press still
    // pairs its start and end hooks, and a section press selects before the width drag begins.
    v.view.mouseDown (eventAt (v.view, at, at, c.mods));
    v.view.mouseUp (eventAt (v.view, at, at, c.mods));
    EXPECT_EQ (log.calls, c.expected);
    // Whatever the press was, no drag or width drag may outlive the release.
    EXPECT_EQ (v.view.draggedCrossover, -1);
    EXPECT_FALSE (v.view.widthDragging);
}

INSTANTIATE_TEST_SUITE_P (
    Split, SpreadViewPress,
    testing::Values (PressCase { "OnCrossover", lineX + 3.0f, centreY, viewtest::leftButton, { "dragStart0", "dragEnd0" } },
                     PressCase { "InUpperSection", 500.0f, 100.0f, viewtest::leftButton, { "select1", "widthStart1", "widthEnd1" } },
                     PressCase { "RightClickOnSection", 100.0f, 200.0f, viewtest::rightButton, { "select0", "menu0" } },
                     PressCase { "RightClickOnCrossover", lineX, centreY, viewtest::rightButton, { "select0", "menu0" } },
                     PressCase { "RightClickOutside", 20.0f, centreY, viewtest::rightButton, {} },
                     PressCase { "OutsideThePlot", 720.0f, centreY, viewtest::leftButton, {} }));

TEST (SpreadViewMouse, SingleBandPressDragsTheGlobalWidth)
{
    OneCrossoverView v;
    v.view.splitMode = false;
    HookLog log (v.view);
    // In single-band mode, the width belongs to no section, so every width hook reports -1. A 10
    // px upward drag gives one width call between start and end.
    viewtest::drag (v.view, { 300.0f, 100.0f }, { { 300.0f, 90.0f } });
    EXPECT_EQ (log.calls, (Calls { "widthStart-1", "width-1", "widthEnd-1" }));
}

struct WidthDeltaCase
{
    const char* name;
    float startY, dy;
    bool shift;
    float expectedDegrees;
};

void PrintTo (const WidthDeltaCase& c, std::ostream* os) { *os << c.name; }

class SpreadViewWidthDelta : public testing::TestWithParam<WidthDeltaCase>
{
};

// Height 296: H = 114, so 180 degrees take 0.72 x 114 = 82.08 px.
TEST_P (SpreadViewWidthDelta, AwayFromTheCentreWidens)
{
    const auto& c = GetParam();
    OneCrossoverView v;
    HookLog log (v.view);
    const juce::Point<float> from { 500.0f, c.startY };
    // The drag starts at x 500, in section 1, and moves straight up or down by dy.
    viewtest::drag (v.view, from, { from.translated (0.0f, c.dy) }, c.shift ? viewtest::leftWithShift : viewtest::leftButton);
    EXPECT_NEAR (log.lastDegrees, c.expectedDegrees, 1e-3f);
}

// Positions count in whole pixels: 82 px give 82 x 180 / 82.08 degrees.
INSTANTIATE_TEST_SUITE_P (Split, SpreadViewWidthDelta,
                          testing::Values (WidthDeltaCase { "UpperHalfUp", 100.0f, -82.0f, false, 179.8246f },
                                           WidthDeltaCase { "UpperHalfDown", 100.0f, 41.0f, false, -89.9123f },
                                           WidthDeltaCase { "LowerHalfDown", 200.0f, 82.0f, false, 179.8246f },
                                           WidthDeltaCase { "OnTheCentreLineDown", centreY, 82.0f, false, 179.8246f },
                                           WidthDeltaCase { "ShiftIsFiveTimesFiner", 100.0f, -82.0f, true, 35.9649f }));

TEST (SpreadViewMouse, CrossoverDragReportsClampedFrequencies)
{
    OneCrossoverView v;
    HookLog log (v.view);
    // x 900 is past the plot's right edge at 710, so the only move reports the clamped 20 kHz.
    viewtest::drag (v.view, { lineX, centreY }, { { 900.0f, centreY } });
    EXPECT_EQ (log.calls, (Calls { "dragStart0", "move0", "dragEnd0" }));
    EXPECT_FLOAT_EQ (log.lastHz, 20000.0f);
}

TEST (SpreadViewMouse, DoubleClickAddsOnlyAwayFromCrossovers)
{
    OneCrossoverView v;
    HookLog log (v.view);
    const auto doubleClick = [&v] (juce::Point<float> at) { v.view.mouseDoubleClick (eventAt (v.view, at, at, viewtest::leftButton, 2)); };

    // Open space at 2000 Hz adds a crossover there.
    doubleClick ({ v.view.frequencyToX (2000.0f), centreY });
    EXPECT_EQ (log.calls, Calls { "add" });
    EXPECT_NEAR (log.lastHz, 2000.0f, 0.01f);

    // None of these adds one: 2 px from the line (inside the grab radius), left of the plot's x
    // 34, right of its x 710, and y 10 above the band's top at y 36.
    for (const auto at : { juce::Point<float> { lineX + 2.0f, centreY }, juce::Point<float> { 30.0f, centreY },
                           juce::Point<float> { 712.0f, centreY }, juce::Point<float> { 400.0f, 10.0f } })
        doubleClick (at);
    EXPECT_EQ (log.calls, Calls { "add" });

    v.view.splitMode = false;
    // In single-band mode there is no line to protect, so a double click on it still adds a
    // crossover.
    doubleClick ({ lineX, centreY });
    EXPECT_EQ (log.calls, (Calls { "add", "add" }));
}

TEST (SpreadViewMouse, DoubleClickEndsARunningCrossoverDrag)
{
    OneCrossoverView v;
    HookLog log (v.view);
    const juce::Point<float> at { lineX, centreY };
    // The move sets the hover, and the press starts the drag. The double click must then close the
    // drag with its end hook and clear both states.
    v.view.mouseMove (eventAt (v.view, at, at));
    v.view.mouseDown (eventAt (v.view, at, at));
    v.view.mouseDoubleClick (eventAt (v.view, at, at, viewtest::leftButton, 2));
    EXPECT_EQ (log.calls, (Calls { "dragStart0", "dragEnd0" }));
    EXPECT_EQ (v.view.draggedCrossover, -1);
    EXPECT_EQ (v.view.hoveredCrossover, -1);
}

// A view that goes away mid-drag ends the drag through its end hook, once.
TEST (SpreadViewMouse, GoingAwayEndsARunningDrag)
{
    for (const auto& [at, expected] : { std::pair<juce::Point<float>, Calls> { { lineX, centreY }, { "dragStart0", "dragEnd0" } },
                                        { { 500.0f, 100.0f }, { "select1", "widthStart1", "widthEnd1" } } })
    {
        // The view lives on the heap so that it can be destroyed while the press is held.
        // Resetting it before the log goes out of scope keeps the hooks' captured log alive for
        // the end call.
        auto v = std::make_unique<OneCrossoverView>();
        HookLog log (v->view);
        v->view.mouseDown (eventAt (v->view, at, at));
        // Destroying the view mid-drag must send each end hook exactly once: a crossover drag ends
        // with dragEnd0, and a width drag ends with widthEnd1.
        v.reset();
        EXPECT_EQ (log.calls, expected);
    }
}

TEST (SpreadViewMouse, HoverFollowsTheMouse)
{
    OneCrossoverView v;
    const auto move = [&v] (float x) { v.view.mouseMove (eventAt (v.view, { x, centreY }, { x, centreY })); };
    // 5 px from the line is inside the grab radius, and 7 px is outside it, matching the 6.4 and
    // 6.6 px hit cases.
    move (lineX + 5.0f);
    EXPECT_EQ (v.view.hoveredCrossover, 0);
    move (lineX + 7.0f);
    EXPECT_EQ (v.view.hoveredCrossover, -1);
    move (lineX);
    // Leaving the view clears the hover even when the pointer was last on a line.
    v.view.mouseExit (eventAt (v.view, { 0.0f, 0.0f }, { 0.0f, 0.0f }));
    EXPECT_EQ (v.view.hoveredCrossover, -1);
}

struct KeyCase
{
    const char* name;
    int keyCode;
    bool split;
    int selected;
    bool used;
};

void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name; }

class SpreadViewKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P (SpreadViewKeys, DeleteAndBackspaceDeleteTheSelectedSection)
{
    const auto& c = GetParam();
    OneCrossoverView v;
    HookLog log (v.view);
    v.view.splitMode = c.split;
    v.view.selectedSection = c.selected;
    // keyPressed reports whether it used the key. When it does, onDeleteSection gets the selected
    // index.
    EXPECT_EQ (v.view.keyPressed (juce::KeyPress (c.keyCode)), c.used);
    EXPECT_EQ (log.calls, c.used ? Calls { "delete" + std::to_string (c.selected) } : Calls {});
}

INSTANTIATE_TEST_SUITE_P (Keys, SpreadViewKeys,
                          testing::Values (KeyCase { "Delete", juce::KeyPress::deleteKey, true, 1, true },
                                           KeyCase { "Backspace", juce::KeyPress::backspaceKey, true, 0, true },
                                           KeyCase { "OtherKey", 'a', true, 1, false },
                                           KeyCase { "NoSelection", juce::KeyPress::deleteKey, true, -1, false },
                                           KeyCase { "SingleBand", juce::KeyPress::deleteKey, false, 1, false }));

TEST (SpreadViewMouse, UnsetHooksAreSkipped)
{
    OneCrossoverView v;
    // No HookLog is attached, so every hook is empty: drags, a right click, a double click and a
    // delete key must all run without calling them, and the key still counts as used.
    viewtest::drag (v.view, { lineX, centreY }, { { 600.0f, centreY } });
    viewtest::drag (v.view, { 500.0f, 100.0f }, { { 500.0f, 50.0f } });
    v.view.mouseDown (eventAt (v.view, { 500.0f, 100.0f }, { 500.0f, 100.0f }, viewtest::rightButton));
    v.view.mouseDoubleClick (eventAt (v.view, { 500.0f, 100.0f }, { 500.0f, 100.0f }, viewtest::leftButton, 2));
    v.view.selectedSection = 0;
    EXPECT_TRUE (v.view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
}

//==============================================================================
namespace
{
std::vector<float> sine (double hz, double amplitude = 1.0)
{
    // One transform frame of a sine sampled at 48 kHz.
    std::vector<float> s (SpreadView::fftSize);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * static_cast<double> (i) / 48000.0));
    return s;
}

// The view's bins are spaced logarithmically over the three decades from 20 Hz. The bin index is
// truncated, so it is the bin that holds hz.
int binOf (double hz) { return static_cast<int> (std::log (hz / 20.0) / std::log (1000.0) * SpreadView::numBins); }
} // namespace

TEST (SpreadViewSpectrum, FullScaleSineReadsZeroDecibelsPlusTilt)
{
    SpreadView view;
    const auto tone = sine (3000.0);
    // 40 identical frames let the smoothed level settle.
    for (int tick = 0; tick < 40; ++tick)
        view.updateSpectrum (tone.data());

    // The bin's centre is 2992 Hz: a tilt of 3 x log2 (2.992) = 4.74 dB.
    const int bin = binOf (3000.0);
    EXPECT_NEAR (view.spectrumDb[(size_t) bin], 4.74f, 0.02f);
    // Ten bins below the tone, the level must be more than 40 dB lower, so the tone is not smeared
    // across neighbouring bins.
    EXPECT_LT (view.spectrumDb[(size_t) bin - 10], view.spectrumDb[(size_t) bin] - 40.0f);
    EXPECT_TRUE (view.spectrumActive);
}

TEST (SpreadViewSpectrum, RisesFastAndFallsSlowly)
{
    SpreadView view;
    // On a transform bin near 1 kHz, at -6.02 dB; the tilt there is 0.01 dB.
    const auto tone = sine (341.0 * 48000.0 / SpreadView::fftSize, 0.5);
    const std::vector<float> silence (SpreadView::fftSize, 0.0f);
    const int bin = binOf (1000.0);

    view.updateSpectrum (tone.data());
    const float afterOne = view.spectrumDb[(size_t) bin];
    // The first frame covers 60 % of the rise from the -120 dB floor: -120 + 114 × 0.6 = -51.6 dB.
    EXPECT_NEAR (afterOne, -120.0f + (114.0f * 0.6f), 1.5f);

    for (int tick = 0; tick < 30; ++tick)
        view.updateSpectrum (tone.data());
    const float settled = view.spectrumDb[(size_t) bin];
    EXPECT_NEAR (settled, -6.02f, 0.2f);

    view.updateSpectrum (silence.data());
    // One silent frame covers only 12 % of the fall toward the floor, so decay is five times
    // slower than the rise.
    EXPECT_NEAR (view.spectrumDb[(size_t) bin], settled + (-120.0f - settled) * 0.12f, 0.2f);
}

TEST (SpreadViewSpectrum, SilenceSettlesAndRepaintsStopOneTickLater)
{
    SpreadView view;
    view.setSize (724, 332);
    auto& counter = viewtest::countRepaints (view);
    const auto tone = sine (3000.0);
    const std::vector<float> silence (SpreadView::fftSize, 0.0f);

    // Silence from the start changes nothing on screen, so no repaint is asked for.
    view.updateSpectrum (silence.data());
    EXPECT_EQ (counter.repaints, 0);

    view.updateSpectrum (tone.data());
    EXPECT_EQ (counter.repaints, 1);

    int ticks = 0;
    // Every silent frame repaints while the spectrum is still falling. The 1000-tick bound ends
    // the loop if it never settles, and the assert below then fails.
    while (view.spectrumActive && ticks < 1000)
    {
        view.updateSpectrum (silence.data());
        ++ticks;
    }
    ASSERT_FALSE (view.spectrumActive);
    EXPECT_EQ (counter.repaints, 1 + ticks); // the first quiet update still repaints

    // Once settled, more silence asks for no repaint.
    view.updateSpectrum (silence.data());
    view.updateSpectrum (silence.data());
    EXPECT_EQ (counter.repaints, 1 + ticks);

    // Silence rests at the floor plus the tilt.
    for (int tick = 0; tick < 400; ++tick)
        view.updateSpectrum (silence.data());
    // Bin 0's centre lies half a bin above 20 Hz, taking 220 bins over the three decades. Its tilt
    // is 3 dB per octave relative to 1 kHz, which is negative at low frequencies.
    EXPECT_NEAR (view.spectrumDb[0], -120.0f + 3.0f * std::log2 (20.0f * std::pow (1000.0f, 0.5f / 220.0f) / 1000.0f), 0.01f);
    // At 1 kHz the tilt is zero, so silence reads the bare floor.
    EXPECT_NEAR (view.spectrumDb[(size_t) binOf (1000.0)], -120.0f, 0.1f);
}

//==============================================================================
struct ReadoutCase
{
    const char* name;
    bool split, bypassed, inPhase;
    float correlation, angleDegrees;
    juce::String drag;
    juce::String expected;
};

void PrintTo (const ReadoutCase& c, std::ostream* os) { *os << c.name; }

class SpreadViewReadout : public testing::TestWithParam<ReadoutCase>
{
};

// The readout is drawn into a transparent image; the text is compared by
// drawing the expected text into a second image the same way.
TEST_P (SpreadViewReadout, ShowsTheFirstRuleThatApplies)
{
    const auto& c = GetParam();
    SpreadView view;
    view.setSize (724, 296);
    view.splitMode = c.split;
    view.bypassed = c.bypassed;
    view.inPhase = c.inPhase;
    view.correlation = c.correlation;
    // The view keeps its angle in radians.
    view.widthAngle = c.angleDegrees * juce::MathConstants<float>::pi / 180.0f;
    view.setDragReadout (c.drag);

    const auto box = view.readoutBox();
    // Only the readout box is captured, with a transparent background, so only the text's coverage
    // differs from an empty image.
    const auto readout = view.createComponentSnapshot (box, true, 1.0f);

    // The expected image starts fully transparent, like the snapshot.
    juce::Image expected (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.setFont (zel::mulishFont (10.5f));
        g.setColour (view.labelColour);
        g.drawText (c.expected, expected.getBounds(), juce::Justification::centredLeft, true);
    }

    // Only alpha is compared, so the test checks where the text is drawn and not how its colour
    // blends.
    for (int y = 0; y < box.getHeight(); ++y)
        for (int x = 0; x < box.getWidth(); ++x)
            ASSERT_EQ (readout.getPixelAt (x, y).getAlpha(), expected.getPixelAt (x, y).getAlpha()) << x << ", " << y;
}

const juce::String degreeSign = juce::String::charToString (0x00b0);

INSTANTIATE_TEST_SUITE_P (
    Rules, SpreadViewReadout,
    testing::Values (ReadoutCase { "DragText", true, true, false, 1.0f, 0.0f, "Width 120" + degreeSign, "Width 120" + degreeSign },
                     ReadoutCase { "Bypassed", true, true, false, 1.0f, 0.0f, {}, "Bypassed" },
                     ReadoutCase { "CorrelationOne", true, false, false, 1.0f, 0.0f, {}, "Correlation +1.00" },
                     ReadoutCase { "CorrelationNegative", true, false, false, -0.5f, 0.0f, {}, "Correlation -0.50" },
                     ReadoutCase { "CorrelationClamped", true, false, false, 1.7f, 0.0f, {}, "Correlation +1.00" },
                     ReadoutCase { "CorrelationNegativeZero", true, false, false, -0.0f, 0.0f, {}, "Correlation +0.00" },
                     ReadoutCase { "CorrelationAHairBelowZero", true, false, false, -0.001f, 0.0f, {}, "Correlation +0.00" },
                     ReadoutCase { "PhaseShift", false, false, false, 1.0f, 120.0f, {}, "Phase shift 120" + degreeSign },
                     ReadoutCase { "InPhase", false, false, true, 1.0f, 90.0f, {}, "In phase    90" + degreeSign }));

TEST (SpreadViewReadout, DragTextRepaintsOnlyTheReadoutAndOnlyWhenChanged)
{
    SpreadView view;
    view.setSize (724, 296);
    auto& counter = viewtest::countRepaints (view);
    view.setDragReadout ("Width 100");
    view.setDragReadout ("Width 100");
    // Setting the same text twice repaints once.
    EXPECT_EQ (counter.repaints, 1);
    // The box starts at x 16 and sits at y 272, the band's bottom edge. It ends 40 px before the
    // 100 Hz line, which is at 34 + 676 × log(5)/log(1000) ≈ 191.5 for a 724 px view.
    EXPECT_EQ (view.readoutBox(), juce::Rectangle<int> (16, 272, juce::roundToInt (viewtest::Plot (view).x (100.0)) - 40, 14));
}

// The view paints in every mode; only split mode shows the selection bar.
TEST (SpreadViewPaint, SelectionBarShowsInSplitModeOnly)
{
    // All four combinations of split and bypass must paint. The fields below set a selection, a
    // listened section, a hover and a range, so each drawing branch runs.
    for (const bool split : { false, true })
        for (const bool bypassed : { false, true })
        {
            OneCrossoverView v;
            v.view.splitMode = split;
            v.view.bypassed = bypassed;
            v.view.widthAngle = 1.5f;
            v.view.rangeLow = 200.0f;
            v.view.rangeHigh = 5000.0f;
            v.view.sectionOn = { true, false };
            v.view.sectionAngle = { 2.0f, 1.0f };
            v.view.selectedSection = 1;
            v.view.listenSection = 0;
            v.view.hoveredCrossover = 0;
            v.view.updateResponse();
            const auto image = v.view.createComponentSnapshot (v.view.getLocalBounds(), true, 1.0f);
            // The selected section carries an opaque bar along the plot's top (y 40 and 41).
            const auto bar = image.getPixelAt (500, 40);
            // y 40 is the plot's top (centreY 154 - half 114). The bar fills rows 40 and 41 with
            // the exact accent colour in split mode only, and row 42 must already differ.
            EXPECT_EQ (bar == v.view.accentColour, split) << split << bypassed;
            EXPECT_EQ (image.getPixelAt (500, 41) == v.view.accentColour, split) << split << bypassed;
            EXPECT_NE (image.getPixelAt (500, 42), v.view.accentColour) << split << bypassed;
        }
}
