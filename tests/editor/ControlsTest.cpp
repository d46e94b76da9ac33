// RangeFilet, the capped slider and the user-click toggle.
#include "EditorTestSupport.h"

using editortest::GestureLog;
using editortest::plainValue;

namespace
{
// A mouse event at x, at the component's vertical centre.
juce::MouseEvent eventAt (juce::Component& c, int x, int clicks = 1)
{
    // The event sits at half the component's height, so for the 20 px high filet every press lands
    // at y = 10.
    return editortest::mouseEventAt (c, juce::Point<int> (x, c.getHeight() / 2).toFloat(), clicks);
}

// Fixture owning a processor and a RangeFilet bound to its range_lo and range_hi parameters;
// processor is declared before filet, so it is constructed first and already exists when the
// filet's initializer looks up its parameters.
struct Filet
{
    Filet() : filet (editortest::parameter (processor, "range_lo"), editortest::parameter (processor, "range_hi"))
    {
        // The case table treats the 212 px track as 210 px of travel starting at x = 1: a press at
        // 50 gives 49 / 210 and a press at 211 gives 1.
        filet.setBounds (0, 0, 212, 20);
    }

    // Writes normalised values through the host path; tests call this before creating a
    // GestureLog, so these writes are not counted as gestures.
    void setNormalised (float lo, float hi)
    {
        editortest::parameter (processor, "range_lo").setValueNotifyingHost (lo);
        editortest::parameter (processor, "range_hi").setValueNotifyingHost (hi);
    }

    // These return normalised 0..1 values, which the case table compares directly, not plain
    // frequencies.
    float lo() { return editortest::parameter (processor, "range_lo").getValue(); }
    float hi() { return editortest::parameter (processor, "range_hi").getValue(); }

    ZelTovinAudioProcessor processor;
    RangeFilet filet;
};
} // namespace

struct FiletCase
{
    const char* what;
    float lo, hi;         // normalised values before
    // With dragX negative no drag is sent and the mouse-up is placed at pressX.
    int pressX, dragX;    // dragX < 0: press only
    float expectedLo, expectedHi;
};

class RangeFiletPress : public testing::TestWithParam<FiletCase>
{
};

// Only one thumb may move: exactly one gesture begins anywhere, and one end occurs across the two
// range parameters together.
TEST_P (RangeFiletPress, MovesNearerThumbWithinLimits)
{
    const auto& c = GetParam();
    Filet f;
    f.setNormalised (c.lo, c.hi);

    GestureLog log (f.processor);
    f.filet.mouseDown (eventAt (f.filet, c.pressX));
    if (c.dragX >= 0)
        f.filet.mouseDrag (eventAt (f.filet, c.dragX));
    f.filet.mouseUp (eventAt (f.filet, c.dragX >= 0 ? c.dragX : c.pressX));

    EXPECT_NEAR (f.lo(), c.expectedLo, 1e-4f) << c.what;
    EXPECT_NEAR (f.hi(), c.expectedHi, 1e-4f) << c.what;
    EXPECT_EQ (log.totalBegins(), 1) << c.what;
    EXPECT_EQ (log["range_lo"].ends + log["range_hi"].ends, 1) << c.what;
}

// Drag limits keep the thumbs 0.1 apart: low at 0.2 dragged to x = 200 stops at 0.6 - 0.1 = 0.5,
// and high at 0.8 dragged to x = 5 stops at 0.4 + 0.1 = 0.5. With equal thumbs the side of the
// press decides which one moves.
INSTANTIATE_TEST_SUITE_P (
    Cases, RangeFiletPress,
    testing::Values (FiletCase { "press at 1 takes low to 0", 0.3f, 1.0f, 1, -1, 0.0f, 1.0f },
                     FiletCase { "press at 211 takes high to 1", 0.0f, 0.6f, 211, -1, 0.0f, 1.0f },
                     FiletCase { "equal thumbs, press left grabs low", 0.5f, 0.5f, 50, -1, 49.0f / 210.0f, 0.5f },
                     FiletCase { "equal thumbs, press right grabs high", 0.5f, 0.5f, 160, -1, 0.5f, 159.0f / 210.0f },
                     FiletCase { "low dragged past high stops 0.1 below", 0.2f, 0.6f, 43, 200, 0.5f, 0.6f },
                     FiletCase { "high dragged below low stops 0.1 above", 0.4f, 0.8f, 169, 5, 0.4f, 0.5f }));

TEST (RangeFiletControl, PressAt50SetsAbout100Hz)
{
    Filet f;
    f.filet.mouseDown (eventAt (f.filet, 50));
    f.filet.mouseUp (eventAt (f.filet, 50));
    // Only range_lo is checked, with the parameters left at their constructed values; x = 50 lies
    // near the left end of the track.
    EXPECT_NEAR (plainValue (f.processor, "range_lo"), 100.24f, 0.01f);
}

TEST (RangeFiletControl, DoubleClickResetsBothEdgesWithGesturesEvenWhenUnchanged)
{
    // Runs once with values moved away and once untouched; a begin and an end for each edge are
    // required even when the reset changes nothing.
    for (const bool changedBefore : { true, false })
    {
        Filet f;
        if (changedBefore)
            f.setNormalised (0.3f, 0.6f);

        GestureLog log (f.processor);
        f.filet.mouseDoubleClick (eventAt (f.filet, 100, 2));
        EXPECT_EQ (plainValue (f.processor, "range_lo"), 20.0f);
        EXPECT_EQ (plainValue (f.processor, "range_hi"), 20000.0f);
        for (const char* id : { "range_lo", "range_hi" })
        {
            EXPECT_EQ (log[id].begins, 1) << id;
            EXPECT_EQ (log[id].ends, 1) << id;
        }
    }
}

TEST (CappedSliderControl, PublishesCapPositionAndCapsUserValues)
{
    const std::pair<double, double> cases[] = { { 150.0, 150.0 / 180.0 }, { 170.0, 170.0 / 180.0 } };
    for (const auto& [cap, proportion] : cases)
    {
        zel::CappedSlider slider;
        slider.setRange (0.0, 180.0, 1.0);
        slider.setBounds (0, 0, 212, 20);
        // The copy into cap is needed because a structured binding cannot be captured directly by
        // a C++17 lambda.
        slider.capProvider = [cap = cap] { return cap; };
        juce::Image image (juce::Image::ARGB, 212, 20, true);
        juce::Graphics g (image);
        // Painting is what publishes the "cap" property, so it has to happen before the checks;
        // 150 on a 0..180 range gives 0.8333.
        slider.paintEntireComponent (g, false);

        EXPECT_NEAR (static_cast<double> (slider.getProperties()["cap"]), proportion, 1e-4);
        // A value above the cap snaps down to the cap, while 40, below it, passes through
        // unchanged.
        EXPECT_EQ (slider.snapValue (180.0, juce::Slider::absoluteDrag), cap);
        EXPECT_EQ (slider.snapValue (40.0, juce::Slider::absoluteDrag), 40.0);
    }

    // Without a capProvider, painting publishes no cap at all.
    zel::CappedSlider free;
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    free.paintEntireComponent (g, false);
    EXPECT_FALSE (free.getProperties().contains ("cap"));
}

TEST (UserToggleControl, HookFiresForUserClicksOnly)
{
    ZelTovinAudioProcessor processor;
    zel::UserToggle toggle ("In phase");
    toggle.setBounds (0, 0, 120, 26);
    // The attachment connects the toggle and mono_compatible in both directions, so host writes
    // reach the toggle without being clicks.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.apvts, "mono_compatible", toggle);

    int calls = 0;
    bool stateSeen = false;
    toggle.onUserClick = [&]
    {
        ++calls;
        stateSeen = plainValue (processor, "mono_compatible") > 0.5f;
    };

    // A host write, a programmatic setToggleState with synchronous notification, and another host
    // write must all leave the hook silent.
    editortest::hostSets (processor, "mono_compatible", 0.0f);
    toggle.setToggleState (true, juce::sendNotificationSync);
    editortest::hostSets (processor, "mono_compatible", 0.0f);
    EXPECT_EQ (calls, 0);

    // The keyboard click toggles the parameter from 0 to 1 before the hook runs, so the hook reads
    // true.
    EXPECT_TRUE (editortest::pressReturn (toggle));
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (stateSeen) << "the hook runs after the parameter took the new state";

    toggle.setVisible (true);
    // This second click toggles the parameter back to 0, so the hook now reads false.
    editortest::clickWithMouse (toggle);
    EXPECT_EQ (calls, 2);
    EXPECT_FALSE (stateSeen);
}
