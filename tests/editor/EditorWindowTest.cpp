// The window: fixed size, the two layouts, the header row and the scaling.
#include "EditorTestSupport.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using editortest::EditorUnderTest;
using Editor = ZelTovinAudioProcessorEditor;

namespace
{
// Expected width of a header toggle: its label measured in zel::mulishFont at 12.5, plus 60. For
// example, a label 40 wide gives 100.
int headerWidth (const juce::Button& b)
{
    return juce::GlyphArrangement::getStringWidthInt (zel::mulishFont (12.5f), b.getButtonText()) + 60;
}

// The tick is what applies the layout change, so both steps must run before any bounds or
// visibility are read.
void enterSplitMode (EditorUnderTest& s, bool split)
{
    editortest::hostSets (s.processor, "split", split ? 1.0f : 0.0f);
    s.editor->timerCallback();
}
} // namespace

TEST (EditorWindow, IsFixedAt888By576)
{
    EditorUnderTest s;
    EXPECT_EQ (s.editor->getWidth(), 888);
    EXPECT_EQ (s.editor->getHeight(), 576);
    // Not resizable, so every layout coordinate below is a fixed logical value.
    EXPECT_FALSE (s.editor->isResizable());
}

struct LayoutCase
{
    bool split;
    const char* name;
    // Position within the parent in logical units, before the window's 1.2 scale.
    juce::Rectangle<int> bounds;
};

// Maps a case's name to an editor member so cases stay plain data. at() throws for a name missing
// from the table, which fails the test.
juce::Component& componentNamed (Editor& e, const juce::String& name)
{
    const std::map<juce::String, juce::Component*> components {
        { "spreadView", &e.spreadView }, { "splitStrip", &e.splitStrip }, { "widthLabel", &e.widthLabel },
        { "widthSlider", &e.widthSlider }, { "rangeLabel", &e.rangeLabel }, { "rangeFilet", &e.rangeFilet },
        { "dotsButton", &e.dotsButton },
    };
    return *components.at (name);
}

// The mode is printed too, since each component has one case per layout.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name << (c.split ? " split" : " single band");
}

class EditorLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P (EditorLayout, PlacesComponentOnLogicalGrid)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    enterSplitMode (s, c.split);

    auto& component = componentNamed (*s.editor, c.name);
    EXPECT_EQ (component.getBounds(), c.bounds) << c.name;
    // Logical bounds appear at 1.2 times their size in the window.
    const auto shown = s.editor->getLocalArea (&component, component.getLocalBounds().toFloat());
    // For example, widthLabel in single band, {136, 392, 100, 34}, should span x 163.2 to 283.2.
    const auto expected = c.bounds.toFloat() * Editor::scale;
    EXPECT_NEAR (shown.getX(), expected.getX(), 1e-3f) << c.name;
    EXPECT_NEAR (shown.getY(), expected.getY(), 1e-3f) << c.name;
    EXPECT_NEAR (shown.getRight(), expected.getRight(), 1e-3f) << c.name;
    EXPECT_NEAR (shown.getBottom(), expected.getBottom(), 1e-3f) << c.name;
}

// Split mode moves the lower row up by 36 (382 to 346) and shortens spreadView by the same 36;
// dotsButton stays put in both modes.
INSTANTIATE_TEST_SUITE_P (SingleBandAndSplit, EditorLayout,
                          testing::Values (LayoutCase { false, "spreadView", { 8, 42, 724, 332 } },
                                           LayoutCase { true, "spreadView", { 8, 42, 724, 296 } },
                                           LayoutCase { false, "splitStrip", { 6, 382, 728, 128 } },
                                           LayoutCase { true, "splitStrip", { 6, 346, 728, 128 } },
                                           LayoutCase { false, "widthLabel", { 136, 392, 100, 34 } },
                                           LayoutCase { true, "widthLabel", { 136, 356, 100, 34 } },
                                           LayoutCase { false, "widthSlider", { 24, 434, 212, 20 } },
                                           LayoutCase { true, "widthSlider", { 24, 398, 212, 20 } },
                                           LayoutCase { false, "rangeLabel", { 324, 392, 152, 34 } },
                                           LayoutCase { true, "rangeLabel", { 324, 356, 152, 34 } },
                                           LayoutCase { false, "rangeFilet", { 264, 434, 212, 20 } },
                                           LayoutCase { true, "rangeFilet", { 264, 398, 212, 20 } },
                                           LayoutCase { false, "dotsButton", { 702, 6, 28, 28 } },
                                           LayoutCase { true, "dotsButton", { 702, 6, 28, 28 } }));

TEST (EditorWindow, ModeFollowsSplitParameterWithinOneTick)
{
    EditorUnderTest s;
    auto& e = *s.editor;
    EXPECT_TRUE (e.widthSlider.isVisible());
    EXPECT_FALSE (e.splitStrip.isVisible());

    enterSplitMode (s, true);
    // In split mode the single-band width, range and in-phase controls hide, and the split strip
    // takes their place.
    for (auto* c : std::initializer_list<juce::Component*> { &e.widthSlider, &e.widthLabel, &e.rangeLabel, &e.rangeFilet, &e.inPhaseToggle })
        EXPECT_FALSE (c->isVisible());
    EXPECT_TRUE (e.splitStrip.isVisible());
    EXPECT_TRUE (e.spreadView.isVisible());

    enterSplitMode (s, false);
    EXPECT_TRUE (e.inPhaseToggle.isVisible());
    EXPECT_FALSE (e.splitStrip.isVisible());
}

// The window painted into an image at a display scale.
void paintAt (Editor& e, float pixelScale)
{
    // The image is discarded: the call runs only to build backdropTexture and backgroundImage at
    // this display scale.
    e.createComponentSnapshot (e.getLocalBounds(), true, pixelScale);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Bounds and format must match first, because the row compare below assumes equal strides.
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), static_cast<size_t> (a.getWidth() * pa.pixelStride)) != 0)
            return false;
    return true;
}

// The backdrop's grain depends only on the display scale: a layout switch
// draws just the panels again, over a copy of it.
TEST (EditorBackdrop, GrainIsBuiltOncePerDisplayScale)
{
    EditorUnderTest s;
    auto& e = *s.editor;
    paintAt (e, 1.0f);
    // Holding these pixel-data references keeps the old buffers alive, so a new buffer cannot
    // reuse their address and the pointer comparisons below mean something.
    const auto grain = e.backdropTexture.getPixelData();
    const auto singleBand = e.backgroundImage.getPixelData();

    enterSplitMode (s, true);
    paintAt (e, 1.0f);
    // The grain survives the layout switch; only backgroundImage, the grain with the panels drawn
    // over it, is rebuilt.
    EXPECT_EQ (e.backdropTexture.getPixelData().get(), grain.get());
    EXPECT_NE (e.backgroundImage.getPixelData().get(), singleBand.get());

    paintAt (e, 2.0f);
    // At display scale 2 the grain is rebuilt at twice the 888 width, which is 1776 pixels.
    EXPECT_NE (e.backdropTexture.getPixelData().get(), grain.get());
    EXPECT_EQ (e.backdropTexture.getWidth(), 1776);
    EXPECT_EQ (e.backgroundImage.getWidth(), 1776);
}

// After a switch, either way, the backdrop is the one a window opened in that
// layout paints.
TEST (EditorBackdrop, SwitchedLayoutLooksAsIfOpenedInIt)
{
    for (const bool split : { true, false })
    {
        EditorUnderTest switched, opened;
        // switched first paints in the other layout, so its backdrop already exists before it
        // switches.
        enterSplitMode (switched, ! split);
        paintAt (*switched.editor, 1.0f);
        enterSplitMode (switched, split);
        // opened takes the target layout before its first paint.
        enterSplitMode (opened, split);
        paintAt (*switched.editor, 1.0f);
        paintAt (*opened.editor, 1.0f);
        EXPECT_TRUE (samePixels (switched.editor->backgroundImage, opened.editor->backgroundImage)) << (split ? "split" : "single band");
    }
}

struct ControlDragCase
{
    // ByLabel names each generated test after this field.
    std::string label;
    bool split;
    std::function<juce::Component& (Editor&)> control;
};

class ClosingMidDrag : public testing::TestWithParam<ControlDragCase>
{
};

// A control still being dragged when the window closes ends its gesture: the
// host does not keep the parameter touched.
TEST_P (ClosingMidDrag, EndsTheControlsGesture)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    enterSplitMode (s, c.split);
    // Created after the layout switch, so only what happens from here on is counted.
    editortest::GestureLog log (s.processor);

    auto& control = c.control (*s.editor);
    const auto centre = control.getLocalBounds().getCentre().toFloat();
    control.mouseDown (editortest::mouseEventAt (control, centre));
    // Moves 6 units right while keeping the press point, so the event counts as a drag since the
    // mouse went down.
    control.mouseDrag (editortest::mouseEventAt (control, centre.translated (6.0f, 0.0f), centre,
                                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1));
    // Exactly one gesture must be open, the dragged control's; its identifier is kept for the
    // final check.
    ASSERT_EQ (log.open.size(), 1u);
    const auto dragged = log.open.front();

    // The editor is destroyed mid-drag with no mouseUp. GestureLog fails on any end that lacks a
    // begin.
    s.editor.reset();
    EXPECT_TRUE (log.open.empty());
    EXPECT_EQ (log[dragged].ends, 1);
}

INSTANTIATE_TEST_SUITE_P (
    Controls, ClosingMidDrag,
    testing::Values (ControlDragCase { "WidthSlider", false, [] (Editor& e) -> juce::Component& { return e.widthSlider; } },
                     ControlDragCase { "OutputSlider", false, [] (Editor& e) -> juce::Component& { return e.outputSlider; } },
                     ControlDragCase { "RangeControl", false, [] (Editor& e) -> juce::Component& { return e.rangeFilet; } },
                     ControlDragCase { "SectionWidthSlider", true,
                                       [] (Editor& e) -> juce::Component& { return e.splitStrip.cards[0].widthSlider; } }),
    editortest::ByLabel());

TEST (EditorWindow, HeaderSwitchesPackAgainstRightEdgeWithSixPixelGaps)
{
    for (const bool split : { false, true })
    {
        EditorUnderTest s;
        enterSplitMode (s, split);
        auto& e = *s.editor;

        // Packed from the right edge in this order: bypass, split, in-phase (single band only),
        // then linear phase.
        std::vector<juce::Button*> row { &e.bypassToggle, &e.splitToggle };
        if (! split)
            row.push_back (&e.inPhaseToggle);
        row.push_back (&e.linearPhaseToggle);

        // Starts at logical x 724. Each toggle ends 6 left of the previous toggle's x; for
        // example, a bypass 100 wide spans 624..724 and the next toggle ends at 618.
        int right = 724;
        for (auto* b : row)
        {
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (right - headerWidth (*b), 50, headerWidth (*b), 26))
                << b->getButtonText().toStdString() << (split ? " (split)" : "");
            right = b->getX() - 6;
        }

        EXPECT_EQ (e.inPhaseToggle.isVisible(), ! split);
        // The quality switch, output readout and output slider continue leftwards from the last
        // toggle, with gaps of 4, 14 and 6.
        EXPECT_EQ (e.qualitySwitch.getBounds(), juce::Rectangle<int> (e.linearPhaseToggle.getX() - 56, 53, 52, 20));
        EXPECT_EQ (e.outputLabel.getBounds(), juce::Rectangle<int> (e.qualitySwitch.getX() - 66, 51, 52, 24));
        EXPECT_EQ (e.outputSlider.getBounds(), juce::Rectangle<int> (e.outputLabel.getX() - 96, 53, 90, 20));
    }
}

TEST (EditorWindow, PresetBarFollowsTitle)
{
    EditorUnderTest s;
    auto& e = *s.editor;
    const int t = juce::GlyphArrangement::getStringWidthInt (zel::mulishFont (15.0f, juce::Font::bold), "Tovin");
    // Each element follows the one before: prev at t+30 (20 wide), the box at t+54 after a gap of
    // 4, next at t+228 after 4, and save at t+256 after 8.
    EXPECT_EQ (e.prevPresetButton.getBounds(), juce::Rectangle<int> (t + 30, 8, 20, 24));
    EXPECT_EQ (e.presetBox.getBounds(), juce::Rectangle<int> (t + 54, 8, 170, 24));
    EXPECT_EQ (e.nextPresetButton.getBounds(), juce::Rectangle<int> (t + 228, 8, 20, 24));
    EXPECT_EQ (e.savePresetButton.getBounds(), juce::Rectangle<int> (t + 256, 8, 56, 24));
}

TEST (EditorWindow, QualitySwitchShowsParameterAndLinearPhaseState)
{
    ZelTovinAudioProcessor p;
    // Set before the editor exists, so the editor must pick the value up when it is constructed.
    editortest::hostSets (p, "linear_quality", 1.0f);
    Editor e (p);
    EXPECT_EQ (e.qualitySwitch.choice, 1);
    // Inactive while linear phase is off.
    EXPECT_FALSE (e.qualitySwitch.active);

    // No tick runs here: the switch follows the parameters as soon as the host sets them.
    editortest::hostSets (p, "linear_phase", 1.0f);
    EXPECT_TRUE (e.qualitySwitch.active);
    editortest::hostSets (p, "linear_quality", 0.0f);
    EXPECT_EQ (e.qualitySwitch.choice, 0);
}

TEST (EditorWindow, RangeReadoutShowsLowerEdgeFirst)
{
    ZelTovinAudioProcessor p;
    // The lower edge is set above the upper one; the readout still shows the smaller frequency
    // first.
    editortest::hostSets (p, "range_lo", 9950.0f);
    editortest::hostSets (p, "range_hi", 1500.0f);
    Editor e (p);
    EXPECT_EQ (e.rangeLabel.getText(), juce::String::fromUTF8 ("1.5k \xe2\x80\xba 10k"));
}

TEST (EditorWindow, FormatsFrequencies)
{
    // Editor::formatFrequency takes a float and must give the same texts as zel::frequencyText at
    // these points.
    const std::pair<float, const char*> cases[] = { { 20.0f, "20" },    { 999.6f, "1000" }, { 1000.0f, "1k" },  { 1500.0f, "1.5k" },
                                                    { 9949.0f, "9.9k" }, { 9950.0f, "10k" }, { 20000.0f, "20k" } };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (Editor::formatFrequency (hz), juce::String (text)) << hz;
}
