// The window's section and crossover editing, through its operations and
// through the frequency view's mouse and keys.
#include "ViewTestSupport.h"

#include <string>
#include <vector>

using editortest::EditorUnderTest;
using editortest::GestureLog;
using editortest::plainValue;
using viewtest::activeCrossovers;
using viewtest::eventAt;
using viewtest::setCrossovers;
using Ids = std::vector<juce::String>;

namespace
{
// Compares the active crossovers index by index within 0.05 Hz; the size is asserted first, so the
// loop never reads past either vector.
void expectCrossovers (const ZelTovinAudioProcessor& p, const std::vector<float>& expected)
{
    const auto actual = activeCrossovers (p);
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 0.05f) << "crossover " << i;
}

// widths[i] goes to the parameter of section i + 1, since section ids count from 1.
void setSectionWidths (ZelTovinAudioProcessor& p, const std::vector<float>& widths)
{
    for (size_t i = 0; i < widths.size(); ++i)
        editortest::hostSets (p, params::sectionWidthId (static_cast<int> (i) + 1), widths[i]);
}

// Reads the plain widths of sections 1 to count, the inverse of setSectionWidths.
std::vector<float> sectionWidths (ZelTovinAudioProcessor& p, int count)
{
    std::vector<float> widths;
    for (int n = 1; n <= count; ++n)
        widths.push_back (plainValue (p, params::sectionWidthId (n)));
    return widths;
}

// The editor in split mode with the given crossovers, the view up to date.
struct SplitEditor : EditorUnderTest
{
    // timerCallback is what pushes processor state into the view (see
    // TimerPushesWhatTheViewDraws), so without it the view would still show the old layout when
    // mouse events arrive.
    explicit SplitEditor (const std::vector<float>& hz)
    {
        setCrossovers (processor, hz);
        editor->timerCallback();
    }

    SpreadView& view() { return editor->spreadView; }
};
} // namespace

//==============================================================================
struct AddCase
{
    const char* name;
    std::vector<float> before;
    float hz;
    std::vector<float> after;
};

void PrintTo (const AddCase& c, std::ostream* os) { *os << c.name; }

class AddCrossover : public testing::TestWithParam<AddCase>
{
};

TEST_P (AddCrossover, KeepsNeighboursAThirdOfAnOctaveApart)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    // The first before.size() slots are switched on with their frequencies; the rest are switched
    // off and keep whatever frequency they held.
    for (size_t i = 0; i < params::numCrossovers; ++i)
    {
        const bool on = i < c.before.size();
        editortest::hostSets (s.processor, params::xoverOnId (static_cast<int> (i) + 1), on ? 1.0f : 0.0f);
        if (on)
            editortest::hostSets (s.processor, params::xoverId (static_cast<int> (i) + 1), c.before[i]);
    }
    // A listen index the test can watch: a successful add resets it to -1, and a refused add
    // leaves it at 2.
    s.processor.listenIndex = 2;

    s.editor->addCrossoverAt (c.hz);

    expectCrossovers (s.processor, c.after);
    const bool added = c.after.size() > c.before.size();
    EXPECT_EQ (s.processor.listenIndex.load(), added ? -1 : 2);
}

// A new crossover must sit a third of an octave from each neighbour. 200 x 2^(1/3) = 251.98, so
// 240 is refused and 252 kept. 10 Hz is raised to 40, which is refused next to 45 because 40 x
// 1.26 = 50.4 > 45. 20000 is lowered to 16000. A seventh crossover is accepted, while an eighth
// and a NaN are refused.
INSTANTIATE_TEST_SUITE_P (
    Spacing, AddCrossover,
    testing::Values (AddCase { "At300", { 200, 500, 1200 }, 300.0f, { 200, 300, 500, 1200 } },
                     AddCase { "At240TooClose", { 200, 500, 1200 }, 240.0f, { 200, 500, 1200 } },
                     AddCase { "At252OnTheLimit", { 200, 500, 1200 }, 252.0f, { 200, 252, 500, 1200 } },
                     AddCase { "At10BecomesForty", { 200, 500 }, 10.0f, { 40, 200, 500 } },
                     AddCase { "At10TooCloseAtForty", { 45, 500 }, 10.0f, { 45, 500 } },
                     AddCase { "At20000BecomesSixteenThousand", { 200 }, 20000.0f, { 200, 16000 } },
                     AddCase { "SeventhAccepted", { 80, 200, 500, 1200, 3000, 6000 }, 12000.0f, { 80, 200, 500, 1200, 3000, 6000, 12000 } },
                     AddCase { "EighthRefused", { 80, 200, 500, 1200, 3000, 6000, 12000 }, 9000.0f,
                               { 80, 200, 500, 1200, 3000, 6000, 12000 } },
                     AddCase { "NotANumberRefused", { 200 }, std::nanf (""), { 200 } }));

TEST (SectionEditing, AddTakesTheFreeSlotAndCopiesSectionRecordsUpwardInOrder)
{
    EditorUnderTest s;
    setCrossovers (s.processor, { 200, 500, 1200 });
    setSectionWidths (s.processor, { 10, 20, 30, 40 });
    editortest::GestureLog order (s.processor);

    s.editor->addCrossoverAt (300.0f);

    // Gestures run from the top down: the section records s5, s4 and s3 are each copied up one
    // before xover4, the free slot, gets its frequency and switch. Slots are not kept in frequency
    // order, since 300 lands in xover4 between 200 and 500.
    EXPECT_EQ (order.begun, (Ids { "s5_width", "s4_width", "s3_width", "xover4", "xover4_on" }));
    EXPECT_TRUE (order.open.empty());
    // The split section (200 to 500, width 20) now appears twice, once on each side of 300, and
    // every width above it has moved up one section.
    EXPECT_EQ (sectionWidths (s.processor, 5), (std::vector<float> { 10, 20, 20, 30, 40 }));
    EXPECT_FLOAT_EQ (plainValue (s.processor, "xover4"), 300.0f);
}

TEST (SectionEditing, AddWithNoSwitchOnMakesTheStandInCrossoverReal)
{
    EditorUnderTest s;
    editortest::hostSets (s.processor, "xover1_on", 0.0f);
    // With xover1 switched off, no crossover was active before the add; afterwards xover1 is
    // switched back on, shown at 500 Hz, and 3000 goes into xover2.
    s.editor->addCrossoverAt (3000.0f);
    EXPECT_EQ (plainValue (s.processor, "xover1_on"), 1.0f);
    EXPECT_EQ (plainValue (s.processor, "xover2_on"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (s.processor, "xover2"), 3000.0f);
    expectCrossovers (s.processor, { 500, 3000 });
}

struct AddSectionCase
{
    const char* name;
    std::vector<float> before;
    int selected;
    std::vector<float> after;
    int selectedAfter;
};

void PrintTo (const AddSectionCase& c, std::ostream* os) { *os << c.name; }

class AddSection : public testing::TestWithParam<AddSectionCase>
{
};

TEST_P (AddSection, SplitsTheSelectedOrTheWidestSection)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    setCrossovers (s.processor, c.before);
    s.editor->selectedSection = c.selected;
    // The new crossover goes at the geometric mean of the section's edges, with 40 Hz and 16000 Hz
    // as the outer edges in these cases, and the selection moves to the upper half.
    s.editor->addSection();
    expectCrossovers (s.processor, c.after);
    EXPECT_EQ (s.editor->selectedSection, c.selectedAfter);
}

// Section 0 is split at sqrt(40 x 80) = 56.57. For the 500 to 800 selection, the widest section,
// 800 to 16000, is split instead, at sqrt(800 x 16000) = 3577.7. A selection past the top splits
// the top section, 1000 to 16000, at 4000. With no selection, the widest section, 40 to 1000, is
// split at 200. An eighth crossover is refused, and the selection stays.
INSTANTIATE_TEST_SUITE_P (
    Sections, AddSection,
    testing::Values (AddSectionCase { "Selected40To80", { 80, 200, 500, 1200 }, 0, { 56.57f, 80, 200, 500, 1200 }, 1 },
                     AddSectionCase { "Selected500To800IsTooNarrow", { 500, 800 }, 1, { 500, 800, 3577.7f }, 3 },
                     AddSectionCase { "SelectionAboveTheTop", { 1000 }, 5, { 1000, 4000 }, 2 },
                     AddSectionCase { "NoSelection", { 1000 }, -1, { 200, 1000 }, 1 },
                     AddSectionCase { "EighthRefused", { 80, 200, 500, 1200, 3000, 6000, 12000 }, 0,
                                      { 80, 200, 500, 1200, 3000, 6000, 12000 }, 0 }));

//==============================================================================
TEST (SectionEditing, DeletingSectionZeroKeepsSectionOnesSettings)
{
    EditorUnderTest s;
    setCrossovers (s.processor, { 200, 500 });
    setSectionWidths (s.processor, { 10, 20, 30 });
    s.editor->selectedSection = 2;
    s.processor.listenIndex = 1;
    GestureLog log (s.processor);

    // deleteSection removes a section's lower crossover, or the upper one for section 0, which has
    // no lower; here that is 200 Hz, the same crossover that deleting section 1 removes.
    s.editor->deleteSection (0);

    expectCrossovers (s.processor, { 500 });
    // The slot is only switched off; xover1 keeps its 200 Hz value.
    EXPECT_EQ (plainValue (s.processor, "xover1_on"), 0.0f);
    EXPECT_NEAR (plainValue (s.processor, "xover1"), 200.0f, 0.01f);
    // Section records shift down one: section 1 takes section 2's width 20, section 2 takes 30,
    // and the top record keeps its 30.
    EXPECT_EQ (sectionWidths (s.processor, 3), (std::vector<float> { 20, 30, 30 }));
    EXPECT_EQ (s.editor->selectedSection, 2);
    // The delete also drops the listened section back to -1.
    EXPECT_EQ (s.processor.listenIndex.load(), -1);
    // Switching xover1 off is a single closed gesture.
    EXPECT_EQ (log["xover1_on"].begins, 1);
    EXPECT_EQ (log["xover1_on"].ends, 1);
}

TEST (SectionEditing, DeletingTheTopSectionSwitchesOffTheTopCrossover)
{
    EditorUnderTest s;
    setCrossovers (s.processor, { 200, 500 });
    setSectionWidths (s.processor, { 10, 20, 30 });
    GestureLog log (s.processor);

    s.editor->deleteSection (2);

    expectCrossovers (s.processor, { 200 });
    EXPECT_EQ (sectionWidths (s.processor, 3), (std::vector<float> { 10, 20, 30 }));
    EXPECT_EQ (s.editor->selectedSection, 1);
    // Deleting the top section copies no records, so only switching off the 500 Hz crossover opens
    // a gesture, and the selection ends on the new top section, 1.
    EXPECT_EQ (log.totalBegins(), 1);
}

TEST (SectionEditing, WithOneCrossoverNothingIsDeleted)
{
    EditorUnderTest s;
    setCrossovers (s.processor, { 500 });
    GestureLog log (s.processor);
    // Indices -1 and 2 are out of range and 0 and 1 are valid, but with a single crossover none of
    // them deletes anything, and removeCrossover(0) is refused too.
    for (const int section : { -1, 0, 1, 2 })
        s.editor->deleteSection (section);
    s.editor->removeCrossover (0);
    expectCrossovers (s.processor, { 500 });
    EXPECT_EQ (log.totalBegins(), 0);
}

TEST (SectionEditing, DeleteKeyOnTheViewDeletesTheSelectedSection)
{
    SplitEditor s ({ 200, 500, 1200 });
    s.editor->selectSection (1);
    // Pushes the selection into the view before the key press.
    s.editor->timerCallback();
    // keyPressed returns true to report the key as used. Deleting section 1 removes its lower
    // crossover, 200 Hz, and the selection moves down to 0.
    EXPECT_TRUE (s.view().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    expectCrossovers (s.processor, { 500, 1200 });
    EXPECT_EQ (s.editor->selectedSection, 0);
}

//==============================================================================
TEST (SectionMenu, OffersDeleteOnlyWithMoreThanOneCrossover)
{
    // With one crossover the delete item is shown but disabled; with two it is enabled.
    for (const auto& [crossovers, enabled] : { std::pair<std::vector<float>, bool> { { 500 }, false }, { { 200, 500 }, true } })
    {
        EditorUnderTest s;
        setCrossovers (s.processor, crossovers);
        auto menu = s.editor->sectionMenu (1);
        juce::PopupMenu::MenuItemIterator items (menu);
        ASSERT_TRUE (items.next());
        // The label counts sections from 1, so index 1 reads "Delete section 2".
        EXPECT_EQ (items.getItem().text, "Delete section 2");
        EXPECT_EQ (items.getItem().itemID, 1);
        EXPECT_EQ (items.getItem().isEnabled, enabled);
        EXPECT_FALSE (items.getItem().isTicked);
        // The delete item is the only one in the menu.
        EXPECT_FALSE (items.next());
    }
}

// A right click selects the section and opens its menu inside the window;
// choosing the item deletes the section the menu was opened for.
TEST (SectionMenu, RightClickOpensItAndItsItemDeletes)
{
    SplitEditor s ({ 200, 500, 1200 });
    auto& view = s.view();
    // 800 Hz lies in section 2, between 500 and 1200.
    const juce::Point<float> at { viewtest::Plot (view).x (800.0), 100.0f };
    view.mouseDown (eventAt (view, at, at, viewtest::rightButton));
    EXPECT_EQ (s.editor->selectedSection, 2);

    // The look-and-feel holds the open menu window, which must be a child of the editor.
    auto* menu = s.editor->glassLookAndFeel.menuWindow.getComponent();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getParentComponent(), s.editor.get());

    // Down highlights the first item and Return chooses it; pumpMessages then runs whatever the
    // choice queued on the message loop.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    editortest::pumpMessages();

    // Deleting section 2 removes its lower crossover, 500 Hz.
    expectCrossovers (s.processor, { 200, 1200 });
    EXPECT_EQ (s.editor->selectedSection, 1);
}

TEST (SectionMenu, DismissedMenuDeletesNothing)
{
    SplitEditor s ({ 200, 500 });
    s.editor->showSectionMenu (1);
    // Dismissing without a choice and then pumping must leave both crossovers in place.
    juce::PopupMenu::dismissAllActiveMenus();
    editortest::pumpMessages();
    expectCrossovers (s.processor, { 200, 500 });
}

//==============================================================================
struct WidthDragCase
{
    const char* name;
    // Vertical drag distance in px; negative is up.
    float dy;
    bool shift, inPhase;
    float expected;
};

void PrintTo (const WidthDragCase& c, std::ostream* os) { *os << c.name; }

class WidthDrag : public testing::TestWithParam<WidthDragCase>
{
};

// Single band, view 724 x 332: H = 132, so 180 degrees take 95.04 px.
TEST_P (WidthDrag, MovesTheGlobalWidthWithinItsCapsInOneGesture)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    // mono_compatible selects the in-phase mode, which sets the cap the drag stops at; the timer
    // call pushes it into the view.
    editortest::hostSets (s.processor, "mono_compatible", c.inPhase ? 1.0f : 0.0f);
    s.editor->timerCallback();
    GestureLog log (s.processor);

    auto& view = s.editor->spreadView;
    const juce::Point<float> from { 300.0f, 120.0f };
    const auto mods = c.shift ? viewtest::leftWithShift : viewtest::leftButton;
    // Two moves, half way and then the whole way, must still make a single gesture.
    viewtest::drag (view, from, { from.translated (0.0f, c.dy / 2.0f), from.translated (0.0f, c.dy) }, mods);

    // From the default 90 degrees, 19 px up add 19 x 180 / 95.04 = 36, giving 126; with Shift the
    // same move adds 7, giving 97. 95 px up add 180, which the cap holds at 150 in phase or 170
    // otherwise, and 95 px down end at the floor of 0.
    EXPECT_EQ (plainValue (s.processor, "width"), c.expected);
    EXPECT_EQ (log["width"].begins, 1);
    EXPECT_EQ (log["width"].ends, 1);
    EXPECT_EQ (log.totalBegins(), 1);
    // The readout is cleared after the release.
    EXPECT_TRUE (view.dragReadout.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Caps, WidthDrag,
                          testing::Values (WidthDragCase { "Up19", -19.0f, false, true, 126.0f },
                                           WidthDragCase { "Up19WithShift", -19.0f, true, true, 97.0f },
                                           WidthDragCase { "Up95InPhase", -95.0f, false, true, 150.0f },
                                           WidthDragCase { "Up95PhaseShift", -95.0f, false, false, 170.0f },
                                           WidthDragCase { "Down95", 95.0f, false, true, 0.0f }));

TEST (WidthDrag, SectionDragShowsSectionAndWidthWhileItRuns)
{
    SplitEditor s ({ 200, 500 });
    auto& view = s.view();
    const juce::Point<float> from { viewtest::Plot (view).x (2000.0), 100.0f };
    view.mouseDown (eventAt (view, from, from));
    // In the split layout, 95 px up is more than the in-phase cap of 150 degrees allows, so
    // section 3's width stops there.
    view.mouseDrag (eventAt (view, from.translated (0.0f, -95.0f), from));

    // Degree sign, built from its code point.
    const auto degree = juce::String::charToString (0x00b0);
    EXPECT_EQ (view.dragReadout, "Section 3  Width 150" + degree);
    EXPECT_EQ (plainValue (s.processor, "s3_width"), 150.0f);
    // Dragging inside section 3 also selects it, as index 2.
    EXPECT_EQ (s.editor->selectedSection, 2);

    view.mouseUp (eventAt (view, from.translated (0.0f, -95.0f), from));
    EXPECT_TRUE (view.dragReadout.isEmpty());
}

//==============================================================================
TEST (CrossoverDrag, StopsAtItsNeighboursInOneGesture)
{
    SplitEditor s ({ 200, 500, 1200 });
    auto& view = s.view();
    const viewtest::Plot plot (view);
    GestureLog log (s.processor);

    // Dragging xover2 from 500 Hz to the far left stops it a third of an octave above its
    // neighbour: 200 x 2^(1/3) = 252.
    viewtest::drag (view, { plot.x (500.0), plot.yc }, { { plot.x (300.0), plot.yc }, { 35.0f, plot.yc } });
    EXPECT_NEAR (plainValue (s.processor, "xover2"), 252.0f, 0.05f);

    // Pushes the new 252 Hz into the view, so the second press finds the crossover where it now
    // is.
    s.editor->timerCallback();
    viewtest::drag (view, { plot.x (252.0), plot.yc }, { { 700.0f, plot.yc } });
    // Dragging right stops a third of an octave below xover3: 1200 / 2^(1/3) = 952.4.
    EXPECT_NEAR (plainValue (s.processor, "xover2"), 952.4f, 0.05f);

    EXPECT_EQ (log["xover2"].begins, 2);
    EXPECT_EQ (log["xover2"].ends, 2);
    EXPECT_EQ (log.totalBegins(), 2);
    // Neither neighbour is written; each drag is one gesture on xover2 alone.
    EXPECT_EQ (log["xover1"].changes + log["xover3"].changes, 0);
}

struct LayoutChange
{
    const char* name;
    // Applied between the press and the first drag move.
    std::function<void (EditorUnderTest&)> change;
    float xover2After;
};

void PrintTo (const LayoutChange& c, std::ostream* os) { *os << c.name; }

class CrossoverDragLayoutChange : public testing::TestWithParam<LayoutChange>
{
};

// Whatever happens to the layout mid-drag, the drag moves only the crossover
// it began on and ends its gesture there.
TEST_P (CrossoverDragLayoutChange, EndsOnTheParameterItBeganOn)
{
    const auto& c = GetParam();
    SplitEditor s ({ 200, 500, 1200 });
    auto& view = s.view();
    const viewtest::Plot plot (view);
    editortest::GestureLog order (s.processor);
    // Two logs of the same type: one is read for its open list, the other for per-parameter
    // counts.
    GestureLog log (s.processor);

    const juce::Point<float> from { plot.x (500.0), plot.yc };
    view.mouseDown (eventAt (view, from, from));
    c.change (s);
    // The layout change reaches the view before the drag moves.
    s.editor->timerCallback();
    view.mouseDrag (eventAt (view, { plot.x (700.0), plot.yc }, from));
    view.mouseUp (eventAt (view, { plot.x (700.0), plot.yc }, from));

    EXPECT_TRUE (order.open.empty());
    EXPECT_EQ (log["xover2"].begins, 1);
    EXPECT_EQ (log["xover2"].ends, 1);
    EXPECT_NEAR (plainValue (s.processor, "xover2"), c.xover2After, 0.05f);
    EXPECT_EQ (log["xover1"].changes + log["xover3"].changes, 0);
}

// If xover2 is deleted or switched off mid-drag, it stays at 500. With xover1 switched off, the
// drag still reaches 700. Moved by the host to 2000, above xover3, the drag to 700 stops a third
// of an octave above 1200: 1200 x 2^(1/3) = 1511.9.
INSTANTIATE_TEST_SUITE_P (
    MidDrag, CrossoverDragLayoutChange,
    testing::Values (LayoutChange { "DeleteKeyRemovesIt", [] (EditorUnderTest& s) { s.editor->deleteSection (2); }, 500.0f },
                     LayoutChange { "HostSwitchesItOff", [] (EditorUnderTest& s) { editortest::hostSets (s.processor, "xover2_on", 0.0f); },
                                    500.0f },
                     LayoutChange { "HostSwitchesTheLowerOneOff",
                                    [] (EditorUnderTest& s) { editortest::hostSets (s.processor, "xover1_on", 0.0f); }, 700.0f },
                     LayoutChange { "HostMovesItAboveItsNeighbour",
                                    [] (EditorUnderTest& s) { editortest::hostSets (s.processor, "xover2", 2000.0f); }, 1511.9f }));

TEST (CrossoverDrag, OperationsOutOfRangeDoNothing)
{
    SplitEditor s ({ 200, 500 });
    GestureLog log (s.processor);
    // Index 5 is past the two active crossovers and -1 is below them; none of these calls may open
    // a gesture or move anything.
    s.editor->beginCrossoverDrag (5);
    s.editor->moveCrossover (5, 300.0f);
    s.editor->moveCrossover (-1, 300.0f);
    s.editor->endCrossoverDrag (5);
    // Indices count active crossovers: with two, index 1 maps to xover2 and index 2 to nothing.
    EXPECT_EQ (s.editor->getCrossoverParameter (2), nullptr);
    EXPECT_EQ (s.editor->getCrossoverParameter (1), s.processor.apvts.getParameter ("xover2"));
    EXPECT_EQ (log.totalBegins(), 0);
    expectCrossovers (s.processor, { 200, 500 });
}

//==============================================================================
TEST (SectionEditing, DoubleClickInSingleBandTurnsSplitOnAndAdds)
{
    EditorUnderTest s;
    auto& view = s.editor->spreadView;
    const viewtest::Plot plot (view);
    const juce::Point<float> at { plot.x (2000.0), 100.0f };
    // Click count 2 makes this a double click; in single band it switches split on and adds a
    // crossover at 2000 Hz next to the 500 Hz one.
    view.mouseDoubleClick (eventAt (view, at, at, viewtest::leftButton, 2));
    EXPECT_EQ (plainValue (s.processor, "split"), 1.0f);
    expectCrossovers (s.processor, { 500, 2000 });
}

TEST (SectionEditing, StripAddButtonAddsASection)
{
    SplitEditor s ({ 1000 });
    s.editor->selectedSection = 0;
    // With section 0 (40 to 1000 Hz) selected, the button splits it at sqrt(40 x 1000) = 200.
    s.editor->splitStrip.onAddSection();
    expectCrossovers (s.processor, { 200, 1000 });
}

TEST (SectionEditing, SettingAParameterToItsValueSendsNothing)
{
    EditorUnderTest s;
    GestureLog log (s.processor);
    // 90 is already the width, the id does not exist, and sections 0 and 1 hold equal settings in
    // a fresh editor, so none of these three calls opens a gesture.
    s.editor->setParameterValue ("width", 90.0f);
    s.editor->setParameterValue ("no_such_parameter", 1.0f);
    s.editor->copySectionParameters (0, 1);
    EXPECT_EQ (log.totalBegins(), 0);

    s.editor->setParameterValue ("width", 200.0f); // snapped to 180
    EXPECT_EQ (plainValue (s.processor, "width"), 180.0f);
    // A real change is exactly one begin, one change and one end.
    EXPECT_EQ (log["width"].begins, 1);
    EXPECT_EQ (log["width"].ends, 1);
    EXPECT_EQ (log["width"].changes, 1);
}

//==============================================================================
TEST (ViewState, TimerPushesWhatTheViewDraws)
{
    EditorUnderTest s;
    setCrossovers (s.processor, { 1200, 300 });
    editortest::hostSets (s.processor, "s2_width", 120.0f);
    editortest::hostSets (s.processor, "s2_mono", 0.0f);
    editortest::hostSets (s.processor, "s3_on", 0.0f);
    editortest::hostSets (s.processor, "range_lo", 5000.0f);
    editortest::hostSets (s.processor, "range_hi", 100.0f);
    editortest::hostSets (s.processor, "bypass", 1.0f);
    s.processor.listenIndex = 1;
    s.processor.engine.outputCorrelation = 0.25f;
    // The crossovers are set out of order, the range edges reversed and the selection out of
    // range, so the checks below show how the timer orders and limits what it pushes.
    s.editor->selectedSection = 9;
    // Delivers the host changes before the timer reads them.
    editortest::pumpMessages();
    s.editor->timerCallback();

    const auto& view = s.editor->spreadView;
    EXPECT_TRUE (view.splitMode);
    EXPECT_EQ (view.numCrossovers, 2);
    // Crossovers are pushed in ascending order, and unused slots are zero.
    EXPECT_NEAR (view.crossoverHz[0], 300.0f, 0.01f);
    EXPECT_NEAR (view.crossoverHz[1], 1200.0f, 0.01f);
    EXPECT_EQ (view.crossoverHz[2], 0.0f);
    EXPECT_NEAR (view.sectionAngle[1], 120.0f * juce::MathConstants<float>::pi / 180.0f, 1e-6f);
    // Section 1 keeps 90 degrees, and section 3, switched off, is pushed with angle 0.
    EXPECT_NEAR (view.sectionAngle[0], 90.0f * juce::MathConstants<float>::pi / 180.0f, 1e-6f);
    EXPECT_EQ (view.sectionAngle[2], 0.0f);
    EXPECT_FALSE (view.sectionInPhase[1]);
    EXPECT_FALSE (view.sectionOn[2]);
    // The reversed range arrives as 100 to 5000.
    EXPECT_NEAR (view.rangeLow, 100.0f, 0.01f);
    EXPECT_NEAR (view.rangeHigh, 5000.0f, 0.01f);
    EXPECT_TRUE (view.bypassed);
    EXPECT_TRUE (view.inPhase);
    EXPECT_EQ (view.sampleRate, 48000.0);
    EXPECT_EQ (view.listenSection, 1);
    // Selection 9 is pushed as 2, the top of the three sections.
    EXPECT_EQ (view.selectedSection, 2);
    EXPECT_EQ (view.correlation, 0.25f);
    // Once the timer has recomputed the curve, nothing is left pending.
    EXPECT_FALSE (view.responseDirty);
    EXPECT_NEAR (view.designedCrossoverHz[1], 1200.0, 1e-3);

    // Out of split mode the view gets no listening.
    editortest::hostSets (s.processor, "split", 0.0f);
    editortest::pumpMessages();
    s.editor->timerCallback();
    EXPECT_EQ (view.listenSection, -1);
    EXPECT_FALSE (view.splitMode);
}

TEST (ViewState, CurveFollowsTheWidthAndIsRecomputedOnlyOnChange)
{
    EditorUnderTest s;
    editortest::hostSets (s.processor, "mono_compatible", 0.0f);
    editortest::pumpMessages();
    s.editor->timerCallback();
    auto& view = s.editor->spreadView;
    const int bin = 124; // about 1 kHz
    // In phase-shift mode the curve at 1 kHz is 1 at 90 degrees and 1.333 (120 / 90) at 120
    // degrees.
    EXPECT_NEAR (view.curveUpper[bin], 1.0f, 0.02f);

    editortest::hostSets (s.processor, "width", 120.0f);
    editortest::pumpMessages();
    s.editor->timerCallback();
    EXPECT_NEAR (view.curveUpper[bin], 1.333f, 0.02f);

    // A curve value written by hand stays until the pushed state changes.
    view.curveUpper[bin] = 5.0f;
    // Nothing has changed, so the timer leaves the hand-written 5 in place.
    s.editor->timerCallback();
    EXPECT_EQ (view.curveUpper[bin], 5.0f);
    // A change to s4_width counts as a change to the pushed state, so the next timer call
    // recomputes the curve and the hand-written value is gone.
    editortest::hostSets (s.processor, "s4_width", 10.0f);
    s.editor->timerCallback();
    EXPECT_NEAR (view.curveUpper[bin], 1.333f, 0.02f);
}

//==============================================================================
// The view's two drags, in split mode with crossovers at 200, 500 and 1200 Hz,
// section 3 of 4 selected (width 100), from the press to the point dragged to.
struct ViewDragCase
{
    std::string label;
    double pressHz;
    float pressDy; // from the centre line, px
    double toHz;
    float toDy;
    const char* parameter; // the one parameter the drag moves
    float after;           // its value at the point dragged to
};

class DragInProgress : public testing::TestWithParam<ViewDragCase>
{
protected:
    // Sets widths 10, 20, 100 and 40, selects section 3 (index 2) and pushes both to the view
    // before each case.
    DragInProgress()
    {
        setSectionWidths (s.processor, { 10, 20, 100, 40 });
        s.editor->selectSection (2);
        s.editor->timerCallback();
    }

    juce::Point<float> at (double hz, float dy) const
    {
        const viewtest::Plot plot (s.editor->spreadView);
        return { plot.x (hz), plot.yc + dy };
    }

    // Member order matters: s must exist before view, and from and to call at(), which reads s's
    // view, so they are declared last.
    SplitEditor s { { 200, 500, 1200 } };
    SpreadView& view = s.view();
    const juce::Point<float> from = at (GetParam().pressHz, GetParam().pressDy);
    const juce::Point<float> to = at (GetParam().toHz, GetParam().toDy);
};

// Delete and Backspace during a drag are used up and delete nothing: the drag
// keeps its section and its one gesture (a host writing touch automation sees
// the touch held to the release). After the release they delete again.
TEST_P (DragInProgress, DeleteAndBackspaceWaitForTheRelease)
{
    const auto& c = GetParam();
    GestureLog log (s.processor);

    view.mouseDown (eventAt (view, from, from));
    // While the mouse is down, each key reports as used.
    for (const int key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
        EXPECT_TRUE (view.keyPressed (juce::KeyPress (key)));
    // A timer call during the drag must not disturb it either.
    s.editor->timerCallback();
    view.mouseDrag (eventAt (view, to, from));
    // Mid-drag, only the dragged parameter's gesture is open.
    EXPECT_EQ (log.open, Ids { c.parameter });
    view.mouseUp (eventAt (view, to, from));

    EXPECT_EQ (log.begun, Ids { c.parameter });
    EXPECT_TRUE (log.open.empty());
    EXPECT_NEAR (plainValue (s.processor, c.parameter), c.after, 0.5f);
    // None of the parameters that a delete or the other drag would touch may change.
    for (const char* other : { "xover2", "xover2_on", "s3_width", "s4_width" })
    {
        if (juce::String (other) != c.parameter)
        {
            EXPECT_EQ (log[other].changes, 0) << other;
        }
    }
    // There are still three crossovers, and section 3 is still selected.
    EXPECT_EQ (activeCrossovers (s.processor).size(), 3u);
    EXPECT_EQ (s.editor->selectedSection, 2);

    // After the release, Delete works again and removes a crossover.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (activeCrossovers (s.processor).size(), 2u);
}

TEST_P (DragInProgress, ClosingTheWindowEndsItsGesture)
{
    const auto& c = GetParam();
    GestureLog log (s.processor);
    view.mouseDown (eventAt (view, from, from));
    view.mouseDrag (eventAt (view, to, from));
    EXPECT_EQ (log.open, Ids { c.parameter });

    // Destroying the editor mid-drag closes the open gesture exactly once.
    s.editor.reset();
    EXPECT_EQ (log.begun, Ids { c.parameter });
    EXPECT_TRUE (log.open.empty());
    EXPECT_EQ (log[c.parameter].ends, 1);
}

// Split layout, H = 114: 20 px up from above the centre line add
// 20 x 180 / 82.08 degrees, which the width parameter rounds to 144.
INSTANTIATE_TEST_SUITE_P (SplitMode, DragInProgress,
                          testing::Values (ViewDragCase { "WidthOfSection3", 800.0, -40.0f, 800.0, -60.0f, "s3_width", 144.0f },
                                           ViewDragCase { "Crossover2", 500.0, 0.0f, 700.0, 0.0f, "xover2", 700.0f }),
                          editortest::ByLabel());
