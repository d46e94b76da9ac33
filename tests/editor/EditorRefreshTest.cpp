// The window's painting and its 30 Hz refresh: host automation reaches the
// readouts and the cards within one tick, the correlation meter, the backdrop
// texture, the value texts, and opening and closing the window while audio
// runs and parameters move on other threads.
#include "EditorTestSupport.h"

#include "editor/controls/ValueText.h"

#include <atomic>
#include <thread>

using editortest::EditorUnderTest;
using editortest::hostSets;
using Editor = ZelTovinAudioProcessorEditor;

namespace
{
// arrow sits between the two frequencies of a range text, with a space on each side, and the range
// expectations below are built with it.
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x80\xba ");

// Renders the whole editor and its children into a fresh image at display scale 1, so the painting
// code runs without an on-screen window and pixels can be read back.
juce::Image paintWindow (Editor& e)
{
    return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
}
} // namespace

//==============================================================================
struct AutomationCase
{
    // Used as the generated test's name and as the text PrintTo shows for the case.
    const char* name;
    // When true, split is switched on and one tick is applied before the baseline, because these
    // cases read the split strip's cards or crossovers.
    bool split;
    const char* parameterId;
    // A plain value, not normalised; hostSets converts it to 0..1 through the parameter's own
    // range.
    float value;
    // Reads the shown state back as text, so visibility, booleans and counts compare the same way
    // labels do.
    juce::String (*shown) (Editor&);
    const char* expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo (const AutomationCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostAutomation : public testing::TestWithParam<AutomationCase>
{
};

TEST_P (HostAutomation, ShowsWithinOneTick)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    auto& e = *s.editor;
    // SplitLayout keeps this false because split is itself the parameter that case moves.
    if (c.split)
    {
        hostSets (s.processor, "split", 1.0f);
        e.timerCallback();
    }
    const auto expected = juce::String::fromUTF8 (c.expected);
    // This is an ASSERT because, if the readout already showed the target, the final check would
    // pass without any refresh happening.
    ASSERT_NE (c.shown (e), expected);

    // The host moves the parameter from a thread of its own, not through the editor.
    std::thread host ([&] { hostSets (s.processor, c.parameterId, c.value); });
    // Joining first ensures the parameter is stored before the message pump and the tick run.
    host.join();
    editortest::pumpMessages();
    // A single tick after the pump must be enough for the readout to match.
    e.timerCallback();
    EXPECT_EQ (c.shown (e), expected);
}

// The last argument names each test after its case, e.g.
// ReadoutsAndCards/HostAutomation.ShowsWithinOneTick/WidthReadout.
INSTANTIATE_TEST_SUITE_P (
    ReadoutsAndCards, HostAutomation,
    testing::Values (
        AutomationCase { "WidthReadout", false, "width", 120.0f, [] (Editor& e) { return e.widthLabel.getText(); }, "120\xc2\xb0" },
        AutomationCase { "OutputReadout", false, "output_gain", -6.0f, [] (Editor& e) { return e.outputLabel.getText(); }, "-6.0 dB" },
        AutomationCase { "RangeReadout", false, "range_lo", 200.0f, [] (Editor& e) { return e.rangeLabel.getText(); },
                         "200 \xe2\x80\xba 20k" },
        AutomationCase { "SplitLayout", false, "split", 1.0f, [] (Editor& e) { return juce::String (e.splitStrip.isVisible() ? "shown" : "hidden"); },
                         "shown" },
        AutomationCase { "SectionWidth", true, "s2_width", 120.0f, [] (Editor& e) { return e.splitStrip.cards[1].widthText; }, "120\xc2\xb0" },
        AutomationCase { "SectionOff", true, "s1_on", 0.0f, [] (Editor& e) { return juce::String (e.splitStrip.cards[0].sectionOn ? "on" : "off"); },
                         "off" },
        AutomationCase { "CrossoverAdded", true, "xover2_on", 1.0f, [] (Editor& e) { return juce::String (e.splitStrip.numCrossovers); }, "2" },
        AutomationCase { "CrossoverMoved", true, "xover1", 150.0f, [] (Editor& e) { return e.splitStrip.cards[0].rangeText; },
                         "20 \xe2\x80\xba 150" }),
    [] (const testing::TestParamInfo<AutomationCase>& named) { return std::string (named.param.name); });

//==============================================================================
struct MeterCase
{
    const char* name;
    // Stored into the engine's output correlation. BeyondPlusOne stores 3 and expects the same
    // 610..716 bar as +1, so the bar stops at the track's end.
    float correlation;
    // Worked from the cases: the middle of the track is at 610 and one unit of correlation spans
    // 106, so 0.5 gives 610..663 and -1 gives 504..610.
    float barLeft, barRight; // logical x; equal when no bar is drawn
};

void PrintTo (const MeterCase& c, std::ostream* os)
{
    *os << c.name;
}

class CorrelationMeter : public testing::TestWithParam<MeterCase>
{
};

TEST_P (CorrelationMeter, BarGrowsFromMiddleOfTrack)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    auto& e = *s.editor;
    // Stands in for the value the audio engine publishes; the tick picks it up before the snapshot
    // is painted.
    s.processor.engine.outputCorrelation.store (c.correlation);
    e.timerCallback();
    const auto image = paintWindow (e);

    // A row through the middle of the bar (logical y 442..446); the bar's
    // colour is far brighter than the track and the panel around it.
    const int y = juce::roundToInt (444.0f * Editor::scale);
    // Both stay -1 when no pixel in the row passes the red threshold.
    int first = -1, last = -1;
    for (int x = juce::roundToInt (495.0f * Editor::scale); x < juce::roundToInt (725.0f * Editor::scale); ++x)
        if (image.getPixelAt (x, y).getRed() > 100)
        {
            // first locks onto the first bright column while last keeps moving, so together they
            // bracket the bar.
            first = first < 0 ? x : first;
            last = x;
        }

    if (juce::exactlyEqual (c.barLeft, c.barRight))
    {
        EXPECT_EQ (first, -1) << "no bar at zero correlation";
        return;
    }
    // last is the final bright column, so last + 1 is the bar's right edge. Two pixels of
    // tolerance absorb the rounding of the scaled edges.
    EXPECT_NEAR (first, c.barLeft * Editor::scale, 2.0f);
    EXPECT_NEAR (last + 1, c.barRight * Editor::scale, 2.0f);
}

INSTANTIATE_TEST_SUITE_P (Correlations, CorrelationMeter,
                          testing::Values (MeterCase { "MinusOne", -1.0f, 504.0f, 610.0f }, MeterCase { "Zero", 0.0f, 610.0f, 610.0f },
                                           MeterCase { "PlusOne", 1.0f, 610.0f, 716.0f }, MeterCase { "PlusHalf", 0.5f, 610.0f, 663.0f },
                                           MeterCase { "BeyondPlusOne", 3.0f, 610.0f, 716.0f }),
                          [] (const testing::TestParamInfo<MeterCase>& named) { return std::string (named.param.name); });

TEST (CorrelationMeter, RepaintsOnlyWhenCorrelationMoves)
{
    EditorUnderTest s;
    auto& e = *s.editor;
    s.processor.engine.outputCorrelation.store (0.997f);
    e.timerCallback();
    // 0.997 reads back as exactly 1: lastCorrelation holds a rounded value, so a drift too small
    // to change it compares equal and triggers no repaint.
    EXPECT_FLOAT_EQ (e.lastCorrelation, 1.0f);

    s.processor.engine.outputCorrelation.store (0.5f);
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.lastCorrelation, 0.5f);
}

//==============================================================================
TEST (EditorBackdrop, IsTheSameTextureInEveryWindowAndBuiltOnce)
{
    // Two independent processors and editors are used, so any match between their textures cannot
    // come from a shared instance.
    EditorUnderTest a, b;
    const auto first = paintWindow (*a.editor);
    const auto second = paintWindow (*b.editor);

    const auto& texture = a.editor->backgroundImage;
    ASSERT_TRUE (texture.isValid());
    ASSERT_EQ (texture.getBounds(), a.editor->getLocalBounds());

    // Read-only bitmap access gives direct pixel reads of both textures and exposes the data
    // pointer checked later.
    const juce::Image::BitmapData pa (texture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b.editor->backgroundImage, juce::Image::BitmapData::readOnly);
    int grain = 0;
    for (int y = 0; y < texture.getHeight(); ++y)
        for (int x = 0; x < texture.getWidth(); ++x)
        {
            ASSERT_EQ (pa.getPixelColour (x, y), pb.getPixelColour (x, y)) << x << ", " << y;
            // Counts pixels that differ from their left neighbour. A smooth gradient would give
            // few such pixels; grain gives many.
            grain += x > 0 && pa.getPixelColour (x, y) != pa.getPixelColour (x - 1, y);
        }
    // The grain: most neighbours differ, and the gradient darkens downwards.
    EXPECT_GT (grain, texture.getWidth() * texture.getHeight() / 4);
    // Column 444 is the middle of the 888-wide window. Row 1 is compared against row 574, near the
    // bottom.
    EXPECT_GT (pa.getPixelColour (444, 1).getBrightness(), pa.getPixelColour (444, 574).getBrightness());

    // Painting again reuses the texture.
    const auto* pixels = pa.data;
    paintWindow (*a.editor);
    EXPECT_EQ (juce::Image::BitmapData (a.editor->backgroundImage, juce::Image::BitmapData::readOnly).data, pixels);

    // Sampling every fifth column and every seventh row still covers the whole window in both full
    // snapshots.
    for (int y = 0; y < first.getHeight(); y += 7)
        for (int x = 0; x < first.getWidth(); x += 5)
            ASSERT_EQ (first.getPixelAt (x, y), second.getPixelAt (x, y)) << x << ", " << y;
}

TEST (EditorBackdrop, PanelsFollowLayout)
{
    EditorUnderTest s;
    auto& e = *s.editor;
    // Logical y 343: inside the upper panel in single-band mode (40..376),
    // in the gap between the panels in split mode (40..340, 346..474).
    const auto gapPixel = [&e] { return paintWindow (e).getPixelAt (juce::roundToInt (20 * Editor::scale), juce::roundToInt (343 * Editor::scale)); };
    const auto single = gapPixel();

    hostSets (s.processor, "split", 1.0f);
    e.timerCallback();
    const auto split = gapPixel();
    EXPECT_NE (single, split);

    hostSets (s.processor, "split", 0.0f);
    e.timerCallback();
    // Switching back must restore the exact single-band pixel, so nothing drawn for the split
    // layout may remain.
    EXPECT_EQ (gapPixel(), single);
}

//==============================================================================
TEST (ValueTexts, Frequencies)
{
    // Below 1000 the value rounds to whole hertz, with halves going to the even neighbour (500.5
    // gives 500, 501.5 gives 502), and 999.6 rounds up to 1000 while staying in hertz. From 1000
    // up it shows kilohertz with a zero decimal dropped, so 9949 gives 9.9k but 9950 gives 10k.
    const std::pair<double, const char*> cases[] = { { 20.0, "20" },      { 500.5, "500" },  { 501.5, "502" },  { 999.6, "1000" },
                                                      { 1000.0, "1k" },    { 1200.0, "1.2k" }, { 2000.0, "2k" },  { 9949.0, "9.9k" },
                                                      { 9950.0, "10k" },   { 9960.0, "10k" },  { 12000.0, "12k" }, { 20000.0, "20k" } };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (zel::frequencyText (hz), juce::String (text)) << hz;
    // A range text is two frequency texts joined by arrow.
    EXPECT_EQ (zel::rangeText (200.0, 1200.0), "200" + arrow + "1.2k");
}

TEST (ValueTexts, CorrelationNeverReadsMinusZero)
{
    // Values are clamped to -1..+1 and shown with two decimals and an explicit sign. Anything that
    // rounds to zero, including -0.0 and -0.0049, reads +0.00, while -0.006 rounds to -0.01.
    const std::pair<float, const char*> cases[] = { { 0.0f, "+0.00" },    { -0.0f, "+0.00" },  { -0.001f, "+0.00" }, { -0.0049f, "+0.00" },
                                                     { 0.001f, "+0.00" },   { -0.25f, "-0.25" }, { 0.25f, "+0.25" },   { -0.006f, "-0.01" },
                                                     { 1.0f, "+1.00" },     { 2.0f, "+1.00" },   { -1.0f, "-1.00" },   { -7.0f, "-1.00" } };
    for (const auto& [correlation, text] : cases)
        EXPECT_EQ (zel::correlationText (correlation), juce::String (text)) << correlation;
}

//==============================================================================
// The window opened and closed by the host while its audio thread plays and
// its automation moves parameters on yet another thread.
TEST (EditorLifetime, OpensAndClosesWhileAudioRunsAndParametersMove)
{
    ZelTovinAudioProcessor p;
    // Prepared at 48 kHz with 512-sample blocks, matching the buffers the audio thread feeds in.
    p.prepareToPlay (48000.0, 512);
    // Both worker threads poll this flag every loop; they are stopped only after all editor rounds
    // finish.
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Fixed seeds give the same noise and the same value sequence on each run, though thread
        // timing still varies.
        juce::Random random (1);
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            // As the plug-in wrappers do: the callback lock around each block,
            // silence while processing is suspended.
            const juce::ScopedLock lock (p.getCallbackLock());
            if (p.isSuspended())
                buffer.clear();
            else
                p.processBlock (buffer, midi);
        }
    });

    std::thread automation ([&]
    {
        // Layout-changing parameters (split, crossovers, bypass, linear phase) are mixed with
        // readout ones, so the editor can change layout in the middle of a round.
        const char* ids[] = { "width",   "split",    "xover2_on",      "xover3",          "xover4_on", "s1_on",
                              "s2_width", "s3_mono", "range_lo",       "range_hi",        "output_gain", "bypass",
                              "mono_compatible", "linear_phase", "linear_quality" };
        juce::Random random (2);
        while (! stop.load())
            for (const auto* id : ids)
            {
                // Sends normalised values straight to the parameter, unlike hostSets, which
                // converts plain ones.
                p.apvts.getParameter (id)->setValueNotifyingHost (random.nextFloat());
                // Pauses after each change so that changes arrive spread across the editor's
                // rounds.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
    });

    // Twenty open-and-close rounds, each with four ticks of pumping, timer and painting, while
    // both threads keep running.
    for (int round = 0; round < 20; ++round)
    {
        // createEditorIfNeeded records the new editor as the processor's active one; the
        // unique_ptr owns it here, as a host would.
        std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditorIfNeeded());
        auto* editor = dynamic_cast<Editor*> (window.get());
        ASSERT_NE (editor, nullptr);
        for (int tick = 0; tick < 4; ++tick)
        {
            editortest::pumpMessages();
            editor->timerCallback();
            paintWindow (*editor);
        }
        // As a host does: the processor lets go of its editor before it goes.
        p.editorBeingDeleted (window.get());
        window.reset();
        // With the editor released, the next round's createEditorIfNeeded must build a new editor
        // rather than return this deleted one.
        EXPECT_EQ (p.getActiveEditor(), nullptr);
    }

    // Both threads are stopped and joined, and the final pump delivers anything they posted before
    // the processor is destroyed.
    stop.store (true);
    audio.join();
    automation.join();
    editortest::pumpMessages();
}
