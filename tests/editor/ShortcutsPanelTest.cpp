// The shortcuts overlay: its rows and card, how it closes (always later,
// through the editor), its keys, and opening it at start from the environment.
#include "EditorTestSupport.h"

#include <cstdlib>

using editortest::EditorUnderTest;
using editortest::mouseEventAt;
using editortest::pumpMessages;

namespace
{
// Dereferences the editor's pointer straight away, so it relies on showShortcuts having created
// the panel. The reference stays valid only until the panel is closed and the messages are pumped.
ShortcutsPanel& openPanel (EditorUnderTest& s)
{
    s.editor->showShortcuts();
    return *s.editor->shortcutsPanel;
}

// Sets an environment variable for one scope and removes it afterwards.
struct ScopedVariable
{
    // Passing 1 to setenv overwrites any value already set. The destructor removes the variable
    // rather than restoring an earlier value.
    ScopedVariable (const char* n, const char* value) : name (n) { setenv (name, value, 1); }
    ~ScopedVariable() { unsetenv (name); }
    const char* name;
};
} // namespace

TEST (ShortcutsPanel, ListsTheNineShortcuts)
{
    // The pairs are compared as an ordered vector, so both the wording and the order of the nine
    // rows are fixed.
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "Drag the curve", "width" },
        { juce::String::fromUTF8 ("\xe2\x87\xa7 Shift + drag"), "fine adjust" },
        { "Double click the display", "add a crossover (Split)" },
        { "Drag a crossover", "move it" },
        { "Click a section", "select it" },
        { juce::String::fromUTF8 ("Delete / \xe2\x8c\xab"), "remove the selected section" },
        { "Right click a section", "section menu" },
        { "Double click a value", "type it" },
        { "Double click Output", "back to 0 dB" },
    };
    EXPECT_EQ (ShortcutsPanel::rows(), expected);
}

TEST (ShortcutsPanel, CoversTheWindowAsTopChildWithTheCardCentred)
{
    EditorUnderTest s;
    auto& panel = openPanel (s);

    // The panel covers the editor's whole 740 by 480 local area and is added as the last child, so
    // it sits on top.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 740, 480));
    EXPECT_EQ (s.editor->getChildren().getLast(), &panel);
    // The 400 by 294 card is centred: (740 − 400) / 2 = 170 and (480 − 294) / 2 = 93.
    EXPECT_EQ (panel.cardBounds(), juce::Rectangle<float> (170.0f, 93.0f, 400.0f, 294.0f));
    // Converted into the editor's coordinates, the card is 1.2 times its size (400 × 1.2 = 480,
    // 294 × 1.2 = 352.8), so the panel is drawn under a scaling transform.
    const auto shown = s.editor->getLocalArea (&panel, panel.cardBounds());
    EXPECT_NEAR (shown.getWidth(), 480.0f, 1e-3f);
    EXPECT_NEAR (shown.getHeight(), 352.8f, 1e-3f);
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
    EXPECT_TRUE (panel.backdrop.isValid());
}

TEST (ShortcutsPanel, OpeningAgainWhileOpenDoesNothing)
{
    EditorUnderTest s;
    auto& panel = openPanel (s);
    // juce::Image compares by shared pixel data, so equality later shows that the second call made
    // no new backdrop.
    const auto backdrop = panel.backdrop;

    s.editor->showShortcuts();

    EXPECT_EQ (s.editor->shortcutsPanel.get(), &panel);
    EXPECT_EQ (panel.backdrop, backdrop);
    EXPECT_EQ (s.editor->getChildren().getLast(), &panel);
}

struct ClickCase
{
    const char* label;
    float x, y; // relative to the card's top-left corner
    bool closes;
};

// Lets gtest name each instance by its label.
void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.label; }

class ShortcutsPanelClick : public testing::TestWithParam<ClickCase>
{
};

TEST_P (ShortcutsPanelClick, ClosesOnTheBoxOrOutsideTheCardAndOnlyLater)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    auto& panel = openPanel (s);
    const auto card = panel.cardBounds();

    // The case offsets are added to the card's top-left corner, so a negative offset lands outside
    // the card.
    panel.mouseDown (mouseEventAt (panel, card.getTopLeft() + juce::Point<float> (c.x, c.y)));
    EXPECT_TRUE (s.editor->shortcutsPanel != nullptr) << "closing is deferred";

    // The close was only requested by mouseDown; pumping the message queue runs it.
    pumpMessages();
    EXPECT_EQ (s.editor->shortcutsPanel == nullptr, c.closes);
    if (c.closes)
    {
        // Only the address is compared, because the panel object is gone by now.
        EXPECT_FALSE (s.editor->getChildren().contains (&panel));
    }
}

// These cases place the close box as the 24-pixel square from (360, 12) to (384, 36) in card
// coordinates, with its right and bottom edges excluded. The card's own right edge at 400 is
// excluded too, so 399.5 is inside and 400 closes. WindowCorner maps to panel point (0, 0).
INSTANTIATE_TEST_SUITE_P (
    Positions, ShortcutsPanelClick,
    testing::Values (ClickCase { "CardMiddle", 200.0f, 150.0f, false }, ClickCase { "CardTitle", 20.0f, 20.0f, false },
                     ClickCase { "CloseBoxCentre", 372.0f, 24.0f, true }, ClickCase { "CloseBoxLeftTopEdge", 360.0f, 12.0f, true },
                     ClickCase { "RightOfCloseBox", 384.0f, 20.0f, false }, ClickCase { "BelowCloseBox", 372.0f, 36.0f, false },
                     ClickCase { "CardBottomRightInside", 399.5f, 293.5f, false }, ClickCase { "JustRightOfCard", 400.0f, 100.0f, true },
                     ClickCase { "AboveCard", 100.0f, -1.0f, true }, ClickCase { "WindowCorner", -170.0f, -93.0f, true }),
    editortest::ByLabel());

TEST (ShortcutsPanel, TwoClosesRemoveThePanelOnce)
{
    EditorUnderTest s;
    auto& panel = openPanel (s);
    const int children = s.editor->getNumChildComponents();

    // Point (5, 5) is outside the card, which starts at (170, 93), so each press requests a close
    // before either has run.
    panel.mouseDown (mouseEventAt (panel, { 5.0f, 5.0f }));
    panel.mouseDown (mouseEventAt (panel, { 5.0f, 5.0f }));
    pumpMessages();

    EXPECT_TRUE (s.editor->shortcutsPanel == nullptr);
    EXPECT_EQ (s.editor->getNumChildComponents(), children - 1);
}

// The key as plain numbers: a KeyPress kept in the case table would outlive
// the framework's leak detector.
struct PanelKeyCase
{
    const char* label;
    int keyCode;
    int modifiers;
    bool used;

    // Builds the key with no text character.
    juce::KeyPress key() const { return { keyCode, juce::ModifierKeys (modifiers), 0 }; }
};

void PrintTo (const PanelKeyCase& c, std::ostream* os) { *os << c.label; }

class ShortcutsPanelKey : public testing::TestWithParam<PanelKeyCase>
{
};

// Escape, with or without Shift, is reported as used and closes the panel. Every other key returns
// false so it passes on, and the panel stays open.
TEST_P (ShortcutsPanelKey, EscapeClosesAndIsUsedOtherKeysPassOn)
{
    const auto& c = GetParam();
    EditorUnderTest s;
    auto& panel = openPanel (s);

    EXPECT_EQ (panel.keyPressed (c.key()), c.used);
    pumpMessages();
    EXPECT_EQ (s.editor->shortcutsPanel == nullptr, c.used);
}

INSTANTIATE_TEST_SUITE_P (
    Keys, ShortcutsPanelKey,
    testing::Values (PanelKeyCase { "Escape", juce::KeyPress::escapeKey, 0, true },
                     PanelKeyCase { "ShiftEscape", juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, true },
                     PanelKeyCase { "Delete", juce::KeyPress::deleteKey, 0, false },
                     PanelKeyCase { "Backspace", juce::KeyPress::backspaceKey, 0, false },
                     PanelKeyCase { "Return", juce::KeyPress::returnKey, 0, false },
                     PanelKeyCase { "LetterA", 'a', 0, false }),
    editortest::ByLabel());

TEST (ShortcutsPanel, TheSettingsMenuOpensIt)
{
    EditorUnderTest s;
    const auto menu = s.editor->createSettingsMenu();
    // Looks the item up by its text and calls the menu handler with that item's ID, as choosing it
    // would.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == juce::String::fromUTF8 ("Shortcuts\xe2\x80\xa6"))
            s.editor->settingsMenuChosen (it.getItem().itemID);

    EXPECT_TRUE (s.editor->shortcutsPanel != nullptr);
}

TEST (ShortcutsPanel, TheEnvironmentOpensItAtStartAndEscapeThenClosesIt)
{
    // Set before the editor is constructed, because the variable is read when the editor starts.
    ScopedVariable variable ("ZEL_SNAP_SHORTCUTS", "1");
    EditorUnderTest s;
    ASSERT_TRUE (s.editor->shortcutsPanel != nullptr);

    // The window comes on screen only after the editor was built.
    ASSERT_TRUE (editortest::desktopWindowsPrepared) << "no X display";
    // The panel must hold keyboard focus once the window is on screen, or the peer's key press
    // below would not reach it.
    s.editor->addToDesktop (0);
    s.editor->setVisible (true);
    pumpMessages();
    EXPECT_TRUE (s.editor->shortcutsPanel->hasKeyboardFocus (false));

    // A key typed into the window goes to the focused component.
    s.editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_TRUE (s.editor->shortcutsPanel == nullptr);
    // Takes the editor off the desktop before it is destroyed at the end of the scope.
    s.editor->removeFromDesktop();
}

TEST (ShortcutsPanel, AnEmptyOrMissingVariableOpensNothing)
{
    {
        // An empty value counts the same as a missing one.
        ScopedVariable variable ("ZEL_SNAP_SHORTCUTS", "");
        EditorUnderTest s;
        EXPECT_TRUE (s.editor->shortcutsPanel == nullptr);
    }
    EditorUnderTest s;
    EXPECT_TRUE (s.editor->shortcutsPanel == nullptr);
}
