// The section cards: geometry for every card count, selection by a press
// anywhere on a card, range and width texts, fading of sections that are off,
// and the Listen buttons that light only through the window's timer.
#include "EditorTestSupport.h"

#include <array>

using editortest::EditorUnderTest;
using editortest::hostSets;

namespace
{
void enterSplitMode (EditorUnderTest& s)
{
    // The parameter change reaches the editor only through its timer, so the callback is run by
    // hand.
    hostSets (s.processor, "split", 1.0f);
    s.editor->timerCallback();
}

// Lays the strip out for n crossovers spread evenly over the spectrum.
void showCards (SplitStrip& strip, int n)
{
    // Only the first n frequencies are passed on as crossovers.
    const std::array<double, 7> hz { 80.0, 200.0, 500.0, 1200.0, 3000.0, 6000.0, 12000.0 };
    strip.setCrossovers (hz.data(), n);
}

// Separator between the low and high bounds in each card's range text.
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x80\xba ");
} // namespace

//==============================================================================
struct GeometryCase
{
    int crossovers;
    int cardWidth;
    int lastCardX;
    // The add button's expected x, or −1 when it should be hidden.
    int addButtonX; // -1: hidden
};

void PrintTo (const GeometryCase& c, std::ostream* os)
{
    *os << c.crossovers << " crossovers";
}

class CardGeometry : public testing::TestWithParam<GeometryCase>
{
};

TEST_P (CardGeometry, CardsFillStripOfWidth728)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    auto& strip = s.editor->splitStrip;
    ASSERT_EQ (strip.getWidth(), 728);
    showCards (strip, c.crossovers);

    // All eight cards exist at any count. n crossovers show cards 0 to n, and the rest must hide
    // their controls.
    for (int i = 0; i < 8; ++i)
    {
        const auto& card = strip.cards[static_cast<size_t> (i)];
        const bool shown = i <= c.crossovers;
        for (const auto* control : std::initializer_list<const juce::Component*> { &card.onButton, &card.listenButton, &card.widthSlider, &card.inPhaseToggle })
            EXPECT_EQ (control->isVisible(), shown) << "card " << i;
        if (! shown)
            continue;

        // Cards are 8 apart; the width slider spans the whole card.
        const int x = 12 + i * (c.cardWidth + 8);
        EXPECT_EQ (card.widthSlider.getBounds(), juce::Rectangle<int> (x, 76, c.cardWidth, 18)) << "card " << i;
    }
    EXPECT_EQ (strip.cards[static_cast<size_t> (c.crossovers)].widthSlider.getX(), c.lastCardX);

    EXPECT_EQ (strip.addButton.isVisible(), c.addButtonX >= 0);
    if (c.addButtonX >= 0)
    {
        // When shown, the add button is a 22-pixel square at y 53.
        EXPECT_EQ (strip.addButton.getBounds(), juce::Rectangle<int> (c.addButtonX, 53, 22, 22));
    }
}

// Widths stay at 210 for zero to two crossovers and shrink after that. At 7 crossovers the eight
// cards exactly fill 12 to 716 (8 × 81 + 7 × 8 = 704), and the add button is hidden.
INSTANTIATE_TEST_SUITE_P (ZeroToSeven, CardGeometry,
                          testing::Values (GeometryCase { 0, 210, 12, 458 }, GeometryCase { 1, 210, 230, 567 },
                                           GeometryCase { 2, 210, 448, 676 }, GeometryCase { 3, 162, 522, 689 },
                                           GeometryCase { 4, 128, 556, 689 }, GeometryCase { 5, 105, 577, 688 },
                                           GeometryCase { 6, 89, 594, 688 }, GeometryCase { 7, 81, 635, -1 }));

TEST (SplitStripCards, FirstCardControlsWithOneCrossover)
{
    EditorUnderTest s;
    auto& strip = s.editor->splitStrip;
    showCards (strip, 1);
    const auto& card = strip.cards[0];
    // Across the 210-wide card, the on button takes 184, a 4-pixel gap follows, and the 22-pixel
    // Listen button ends at 222 = 12 + 210.
    EXPECT_EQ (card.onButton.getBounds(), juce::Rectangle<int> (12, 32, 184, 22));
    EXPECT_EQ (card.listenButton.getBounds(), juce::Rectangle<int> (200, 32, 22, 22));
    EXPECT_EQ (card.widthSlider.getBounds(), juce::Rectangle<int> (12, 76, 210, 18));
    EXPECT_EQ (card.inPhaseToggle.getBounds(), juce::Rectangle<int> (12, 99, 210, 22));
}

TEST (SplitStripCards, CountIsLimitedToZeroToSeven)
{
    EditorUnderTest s;
    auto& strip = s.editor->splitStrip;
    const std::array<double, 7> hz { 80.0, 200.0, 500.0, 1200.0, 3000.0, 6000.0, 12000.0 };
    // Counts are clamped: 9 is kept as 7 and −3 as 0.
    for (const auto& [given, kept] : { std::pair { 9, 7 }, std::pair { -3, 0 }, std::pair { 7, 7 } })
    {
        strip.setCrossovers (hz.data(), given);
        EXPECT_EQ (strip.numCrossovers, kept) << given;
        // The last shown card always runs to 20k. With no crossovers it starts at 20; with seven
        // it starts at the seventh frequency, 12000, shown as 12k.
        EXPECT_EQ (strip.cards[static_cast<size_t> (kept)].rangeText, juce::String ((kept == 0 ? "20" : "12k")) + arrow + "20k") << given;
    }
}

//==============================================================================
struct CardPressCase
{
    int offsetFromCard2; // strip x relative to card 2's left edge
    int selected;        // -1: the selection stays as it was
    const char* name;
};

void PrintTo (const CardPressCase& c, std::ostream* os)
{
    *os << c.name;
}

class CardPress : public testing::TestWithParam<CardPressCase>
{
};

TEST_P (CardPress, SelectsCardWhoseRangeHoldsX)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    auto& strip = s.editor->splitStrip;
    // With 3 crossovers, card 2 sits at 12 + 2 × (162 + 8) = 352, and card 1 ends at 344.
    showCards (strip, 3); // cards 162 wide, card 2 at x 352, card 0 at 12
    s.editor->selectedSection = 3;

    const float x = static_cast<float> (352 + c.offsetFromCard2);
    strip.mouseDown (editortest::mouseEventAt (strip, { x, 64.0f }));
    // A negative expected value means the preset selection of 3 must survive the press.
    EXPECT_EQ (s.editor->selectedSection, c.selected < 0 ? 3 : c.selected);
}

// Presses up to 3 pixels outside a card still select it, and 5 pixels outside do not. x 349 in the
// gap picks card 2, x 347 picks card 1, and x 517 is 3 past card 2's end at 514. x 7 is 5 left of
// card 0 and selects nothing, x 16 lies inside card 0, and x 692 is beyond card 3's end at 684.
INSTANTIATE_TEST_SUITE_P (Edges, CardPress,
                          testing::Values (CardPressCase { -3, 2, "ThreeLeftOfCard2" }, CardPressCase { -5, 1, "FiveLeftOfCard2" },
                                           CardPressCase { 0, 2, "Card2Edge" }, CardPressCase { 165, 2, "ThreeRightOfCard2" },
                                           CardPressCase { -345, -1, "FiveLeftOfCard0" }, CardPressCase { -336, 0, "FourLeftOfCard0" },
                                           CardPressCase { 340, -1, "RightOfLastCard" }));

TEST (SplitStripCards, PressOnCardControlsSelectsCard)
{
    EditorUnderTest s;
    enterSplitMode (s);
    hostSets (s.processor, "xover2_on", 1.0f);
    hostSets (s.processor, "xover3_on", 1.0f);
    s.editor->timerCallback();
    auto& strip = s.editor->splitStrip;
    // Split mode plus the two extra crossovers switched on must give three crossovers, which makes
    // card 3 exist.
    ASSERT_EQ (strip.numCrossovers, 3);

    // The strip listens to the presses on its nested controls: it gets the
    // control's own event, in the control's coordinates.
    const auto pressOn = [&strip] (juce::Component& control)
    { strip.mouseDown (editortest::mouseEventAt (control, control.getLocalBounds().toFloat().getCentre())); };
    // The order 2, 1, 3 makes each press change the selection, so a press that selected nothing
    // would fail.
    for (const int card : { 2, 1, 3 })
    {
        pressOn (strip.cards[static_cast<size_t> (card)].widthSlider);
        EXPECT_EQ (s.editor->selectedSection, card) << "width slider of card " << card;
        pressOn (strip.cards[static_cast<size_t> (card - 1)].listenButton);
        EXPECT_EQ (s.editor->selectedSection, card - 1) << "Listen button of card " << card - 1;
    }
}

//==============================================================================
TEST (SplitStripCards, RangeTextsRunFrom20To20k)
{
    EditorUnderTest s;
    auto& strip = s.editor->splitStrip;
    const double hz[] = { 80.0, 15000.0 };
    // Frequencies of 1000 and above are written with k, and the outer bounds are always 20 and
    // 20k.
    strip.setCrossovers (hz, 2);
    EXPECT_EQ (strip.cards[0].rangeText, "20" + arrow + "80");
    EXPECT_EQ (strip.cards[1].rangeText, "80" + arrow + "15k");
    EXPECT_EQ (strip.cards[2].rangeText, "15k" + arrow + "20k");
}

TEST (SplitStripCards, TimerGivesCardsSpacedCrossoversAndWidthTexts)
{
    EditorUnderTest s;
    enterSplitMode (s);
    // 110 Hz is pushed up to a third of an octave above 100 Hz, as the engine spaces it.
    hostSets (s.processor, "xover1", 100.0f);
    hostSets (s.processor, "xover2", 110.0f);
    hostSets (s.processor, "xover2_on", 1.0f);
    hostSets (s.processor, "s2_width", 120.0f);
    s.editor->timerCallback();

    const auto& cards = s.editor->splitStrip.cards;
    EXPECT_EQ (cards[0].rangeText, "20" + arrow + "100");
    // A third of an octave above 100 Hz is 100 × 2^(1/3) ≈ 125.99, shown as 126.
    EXPECT_EQ (cards[1].rangeText, "100" + arrow + "126");
    EXPECT_EQ (cards[2].rangeText, "126" + arrow + "20k");
    // Card 0 keeps its default of 90, while card 1 shows the 120 set through s2_width, so section
    // parameter n drives card n − 1.
    EXPECT_EQ (cards[0].widthText, juce::String::fromUTF8 ("90\xc2\xb0"));
    EXPECT_EQ (cards[1].widthText, juce::String::fromUTF8 ("120\xc2\xb0"));
}

TEST (SplitStripCards, SectionThatIsOffFadesItsWidthAndInPhaseControls)
{
    EditorUnderTest s;
    enterSplitMode (s);
    // s2_on belongs to card 1, matching the s2_width mapping above.
    hostSets (s.processor, "s2_on", 0.0f);
    s.editor->timerCallback();

    const auto& cards = s.editor->splitStrip.cards;
    EXPECT_FALSE (cards[1].sectionOn);
    // Only the width slider and in-phase toggle fade to 0.4; the on button stays fully opaque.
    EXPECT_FLOAT_EQ (cards[1].widthSlider.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (cards[1].inPhaseToggle.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (cards[1].onButton.getAlpha(), 1.0f);
    EXPECT_TRUE (cards[0].sectionOn);
    EXPECT_FLOAT_EQ (cards[0].widthSlider.getAlpha(), 1.0f);

    // Turning the section back on restores full opacity on the next tick.
    hostSets (s.processor, "s2_on", 1.0f);
    s.editor->timerCallback();
    EXPECT_FLOAT_EQ (cards[1].widthSlider.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (cards[1].inPhaseToggle.getAlpha(), 1.0f);
}

//==============================================================================
TEST (SplitStripListen, ButtonLightsOnlyAfterTimerTick)
{
    EditorUnderTest s;
    // Ticks are driven by hand: the click pumps messages, which must not tick.
    s.editor->stopTimer();
    enterSplitMode (s);
    auto& cards = s.editor->splitStrip.cards;

    editortest::clickWithMouse (cards[1].listenButton);
    // The click sets the processor's index at once, but the button's lit state follows only on the
    // next timer tick.
    EXPECT_EQ (s.processor.listenIndex.load(), 1);
    EXPECT_FALSE (cards[1].listenButton.getToggleState());

    s.editor->timerCallback();
    EXPECT_TRUE (cards[1].listenButton.getToggleState());
    EXPECT_FALSE (cards[0].listenButton.getToggleState());

    // A second click stops listening, again seen on the next tick.
    editortest::clickWithMouse (cards[1].listenButton);
    EXPECT_EQ (s.processor.listenIndex.load(), -1);
    // The processor has already cleared its index, yet the button stays lit until the tick.
    EXPECT_TRUE (cards[1].listenButton.getToggleState());
    s.editor->timerCallback();
    EXPECT_FALSE (cards[1].listenButton.getToggleState());
}

TEST (SplitStripListen, IndexReturnsToNoneWhenItsSectionDisappears)
{
    EditorUnderTest s;
    enterSplitMode (s);
    hostSets (s.processor, "xover2_on", 1.0f);
    s.editor->timerCallback();
    auto& cards = s.editor->splitStrip.cards;

    editortest::clickWithMouse (cards[2].listenButton);
    s.editor->timerCallback();
    ASSERT_TRUE (cards[2].listenButton.getToggleState());

    // Switching off the second crossover leaves two sections, so index 2 no longer exists. The
    // tick then resets both the processor's and the strip's index to −1.
    hostSets (s.processor, "xover2_on", 0.0f);
    s.editor->timerCallback();
    EXPECT_EQ (s.processor.listenIndex.load(), -1);
    EXPECT_EQ (s.editor->splitStrip.listenIndex, -1);
    EXPECT_FALSE (cards[2].listenButton.getToggleState());
}

TEST (SplitStripListen, SingleBandModeShowsNoneButKeepsProcessorIndex)
{
    EditorUnderTest s;
    enterSplitMode (s);
    editortest::clickWithMouse (s.editor->splitStrip.cards[1].listenButton);
    s.editor->timerCallback();
    ASSERT_EQ (s.editor->splitStrip.listenIndex, 1);

    // In single-band mode the strip shows no Listen button lit, while the processor's index of 1
    // is left as it was.
    hostSets (s.processor, "split", 0.0f);
    s.editor->timerCallback();
    EXPECT_EQ (s.editor->splitStrip.listenIndex, -1);
    EXPECT_FALSE (s.editor->splitStrip.cards[1].listenButton.getToggleState());
    EXPECT_EQ (s.processor.listenIndex.load(), 1);
}

TEST (SplitStripSelection, TimerKeepsSelectionWithinSections)
{
    EditorUnderTest s;
    enterSplitMode (s);
    hostSets (s.processor, "xover2_on", 1.0f);
    // With two crossovers there are sections 0 to 2, so the tick clamps −4 to 0 and 5 to 2 and
    // leaves 1 alone. The strip's copy must match the editor's.
    for (const auto& [selected, kept] : { std::pair { -4, 0 }, std::pair { 5, 2 }, std::pair { 1, 1 } })
    {
        s.editor->selectedSection = selected;
        s.editor->timerCallback();
        EXPECT_EQ (s.editor->selectedSection, kept) << selected;
        EXPECT_EQ (s.editor->splitStrip.selectedSection, kept) << selected;
    }
}
