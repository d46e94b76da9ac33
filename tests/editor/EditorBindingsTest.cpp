// Controls bound to parameters: every user edit is one complete gesture,
// typed entry is capped and validated, and the In phase cap follows clicks.
#include "EditorTestSupport.h"

using editortest::GestureLog;
using editortest::plainValue;
using editortest::EditorUnderTest;
using Editor = ZelTovinAudioProcessorEditor;

namespace
{
// The label's text editor takes the keyboard focus, which only a component on
// screen can have: the window is on the desktop while the text is typed.
void type (juce::Label& label, const juce::String& text)
{
    // A fatal assertion here returns only from this helper; the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE (editortest::desktopWindowsPrepared) << "no X display";
    auto* window = label.getTopLevelComponent();
    // The window is placed on the desktop just for the edit and taken off again afterwards.
    window->addToDesktop (0);
    window->setVisible (true);
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText (text, false);
    // Passing false keeps the typed text, so closing the editor commits it as if Return had been
    // pressed.
    label.hideEditor (false);
    window->removeFromDesktop();
}
} // namespace

struct DragCase
{
    const char* parameterId;
    const char* control;
    // Both positions are fractions of the control's width, so the same case works whatever size
    // the editor lays the control out at.
    float from, to; // fractions of the control's width
};

void PrintTo (const DragCase& c, std::ostream* os)
{
    *os << c.parameterId << " from " << c.from << " to " << c.to;
}

class ControlDrag : public testing::TestWithParam<DragCase>
{
};

TEST_P (ControlDrag, ChangesItsParameterInOneGesture)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    auto& e = *s.editor;
    // Maps each case's control name to its component; at() throws if a case names a control
    // missing from the map.
    const std::map<juce::String, juce::Component*> controls { { "width", &e.widthSlider },
                                                                { "output", &e.outputSlider },
                                                                { "range", &e.rangeFilet } };
    auto& control = *controls.at (c.control);
    const float before = plainValue (s.processor, c.parameterId);

    GestureLog log (s.processor);
    editortest::dragAcross (control, c.from, c.to);

    EXPECT_NE (plainValue (s.processor, c.parameterId), before);
    EXPECT_EQ (log[c.parameterId].begins, 1);
    EXPECT_EQ (log[c.parameterId].ends, 1);
    // Besides its own begin and end, no other parameter may start a gesture during the drag.
    EXPECT_EQ (log.totalBegins(), 1);
}

// The range drags start near the edges, at 0.02 and 0.98, so the press picks the low or the high
// thumb respectively.
INSTANTIATE_TEST_SUITE_P (Sliders, ControlDrag,
                          testing::Values (DragCase { "width", "width", 0.5f, 0.2f }, DragCase { "output_gain", "output", 0.8f, 0.3f },
                                           DragCase { "range_lo", "range", 0.02f, 0.3f },
                                           DragCase { "range_hi", "range", 0.98f, 0.7f }));

TEST (EditorBindings, EachHeaderSwitchTogglesItsParameterInOneGesture)
{
    EditorUnderTest s;
    auto& e = *s.editor;
    const std::pair<juce::Button*, const char*> switches[] = {
        { &e.bypassToggle, "bypass" }, { &e.linearPhaseToggle, "linear_phase" }, { &e.inPhaseToggle, "mono_compatible" },
        { &e.splitToggle, "split" } // last: it hides the In phase switch
    };

    for (const auto& [button, id] : switches)
    {
        const float before = plainValue (s.processor, id);
        // The log is created anew for each switch, so every switch is counted on its own.
        GestureLog log (s.processor);
        editortest::pressReturn (*button); // a click as the keyboard makes it
        EXPECT_NE (plainValue (s.processor, id), before) << id;
        EXPECT_EQ (log[id].begins, 1) << id;
        EXPECT_EQ (log[id].ends, 1) << id;
        EXPECT_EQ (log.totalBegins(), 1) << id;
    }
}

TEST (EditorBindings, QualityChoiceIsOneGesture)
{
    EditorUnderTest s;
    GestureLog log (s.processor);
    // Calls the change handler directly with choice 1, without opening the menu, and checks both
    // the parameter and the switch's own choice.
    s.editor->qualitySwitch.onChange (1);
    EXPECT_EQ (plainValue (s.processor, "linear_quality"), 1.0f);
    EXPECT_EQ (s.editor->qualitySwitch.choice, 1);
    EXPECT_EQ (log["linear_quality"].begins, 1);
    EXPECT_EQ (log["linear_quality"].ends, 1);
}

struct TypedCase
{
    bool inPhase;
    const char* text;
    float width;
};

class TypedWidth : public testing::TestWithParam<TypedCase>
{
};

// The width cap is 150 with In phase on and 170 with it off: typing 175 gives 150 or 170, and 120
// stays as typed. Afterwards the label shows the slider's own text for the stored value.
TEST_P (TypedWidth, IsCappedAndSentAsOneGesture)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    editortest::hostSets (s.processor, "mono_compatible", c.inPhase ? 1.0f : 0.0f);

    GestureLog log (s.processor);
    type (s.editor->widthLabel, juce::String::fromUTF8 (c.text));

    EXPECT_EQ (plainValue (s.processor, "width"), c.width);
    EXPECT_EQ (log["width"].begins, 1);
    EXPECT_EQ (log["width"].ends, 1);
    EXPECT_EQ (s.editor->widthLabel.getText(), s.editor->widthSlider.getTextFromValue (c.width));
}

INSTANTIATE_TEST_SUITE_P (Caps, TypedWidth,
                          testing::Values (TypedCase { true, "175", 150.0f }, TypedCase { false, "175", 170.0f },
                                           TypedCase { true, "120", 120.0f }, TypedCase { false, "45 \xc2\xb0", 45.0f }));

// A text that is not one number (with its unit) changes nothing: no digits,
// two numbers, or a number no float holds.
TEST (EditorBindings, TypedTextThatIsNotOneNumberChangesNothing)
{
    EditorUnderTest s;
    auto& e = *s.editor;
    for (auto* label : { &e.widthLabel, &e.outputLabel })
        for (const char* text : { "wide", "5=6", "1e40" })
        {
            SCOPED_TRACE (text);
            const auto shown = label->getText();
            GestureLog log (s.processor);
            type (*label, text);
            EXPECT_EQ (log.totalBegins(), 0);
            // These stay at 90 and 0 after every attempt, including "1e40", which overflows a
            // float.
            EXPECT_EQ (plainValue (s.processor, "width"), 90.0f);
            EXPECT_EQ (plainValue (s.processor, "output_gain"), 0.0f);
            EXPECT_EQ (label->getText(), shown);
        }
}

TEST (EditorBindings, TypedOutputIsOneGesture)
{
    EditorUnderTest s;
    GestureLog log (s.processor);
    // The unit may be typed after the number.
    type (s.editor->outputLabel, "-6.5 dB");
    EXPECT_FLOAT_EQ (plainValue (s.processor, "output_gain"), -6.5f);
    EXPECT_EQ (log["output_gain"].begins, 1);
    EXPECT_EQ (log["output_gain"].ends, 1);
}

TEST (EditorBindings, OutputDoubleClickResetsToZeroDecibels)
{
    EditorUnderTest s;
    // The -12 dB is set before the log exists, so only the reset's gesture is counted.
    editortest::hostSets (s.processor, "output_gain", -12.0f);
    GestureLog log (s.processor);
    auto& slider = s.editor->outputSlider;
    slider.mouseDoubleClick (editortest::mouseEventAt (slider, { 20.0f, 10.0f }, 2));
    EXPECT_EQ (plainValue (s.processor, "output_gain"), 0.0f);
    EXPECT_EQ (log["output_gain"].begins, 1);
    EXPECT_EQ (log["output_gain"].ends, 1);
}

// The cap must also hold when the switch is clicked from the keyboard.
TEST (EditorBindings, InPhaseKeyboardClickCapsWidthInOneGesture)
{
    EditorUnderTest s;
    auto& toggle = s.editor->inPhaseToggle;
    editortest::hostSets (s.processor, "mono_compatible", 0.0f);
    // A width of 170 is allowed while In phase is off; the keyboard click then turns In phase on,
    // and the width must drop to the 150 cap within one width gesture.
    editortest::hostSets (s.processor, "width", 170.0f);

    GestureLog log (s.processor);
    EXPECT_TRUE (editortest::pressReturn (toggle));

    EXPECT_EQ (plainValue (s.processor, "mono_compatible"), 1.0f);
    EXPECT_EQ (plainValue (s.processor, "width"), 150.0f);
    EXPECT_EQ (log["width"].begins, 1);
    EXPECT_EQ (log["width"].ends, 1);
}

TEST (EditorBindings, AutomatedInPhaseLeavesWidthAlone)
{
    EditorUnderTest s;
    editortest::hostSets (s.processor, "mono_compatible", 0.0f);
    editortest::hostSets (s.processor, "width", 170.0f);
    GestureLog log (s.processor);
    // The same switch change made by the host, followed by pending messages and a timer tick, must
    // leave the width above the cap and start no gesture.
    editortest::hostSets (s.processor, "mono_compatible", 1.0f);
    editortest::pumpMessages();
    s.editor->timerCallback();
    EXPECT_EQ (plainValue (s.processor, "width"), 170.0f);
    EXPECT_EQ (log.totalBegins(), 0);
}

TEST (EditorBindings, ClosingWindowDismissesOpenMenu)
{
    // The editor is held by a pointer so it can be destroyed in the middle of the test while the
    // menu is still open.
    auto s = std::make_unique<EditorUnderTest>();
    auto& e = *s->editor;
    // The press on the quality switch opens its menu as a modal component.
    e.qualitySwitch.mouseDown (editortest::mouseEventAt (e.qualitySwitch, { 10.0f, 10.0f }));

    // The menu opens inside the window, over a fresh backdrop, at the menu scale.
    auto* menu = e.glassLookAndFeel.menuWindow.getComponent();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getParentComponent(), &e);
    EXPECT_TRUE (e.glassLookAndFeel.backdrop.isValid());
    EXPECT_EQ (e.glassLookAndFeel.scale, Editor::scale);
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Destroying the editor must close the open menu, leaving no modal components behind.
    s.reset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
