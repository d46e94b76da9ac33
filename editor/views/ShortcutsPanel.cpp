/*
 * Draws an overlay over the whole component: a translucent dim fill, then a shadowed glass card
 * placed by cardBounds with the backdrop image clipped to it, a title, a close X and one line per
 * entry of rows(). mouseDown and paint both take their geometry from cardBounds, so clicks land on
 * what was drawn. Clicks and Escape close through requestClose, which calls the onClose hook. A
 * FocusWhenShown watcher owned by the panel asynchronously grabs the keyboard focus whenever the
 * panel's peer or visibility changes, so that Escape reaches keyPressed.
 */
#include "editor/views/ShortcutsPanel.h"

#include "editor/controls/Glass.h"
#include "editor/controls/Palette.h"

namespace
{
constexpr float cardWidth = 400.0f;
constexpr float rowHeight = 26.0f;
// headerHeight and bottomMargin together make the 60 that cardBounds adds to the rows.
constexpr float headerHeight = 46.0f;
constexpr float bottomMargin = 14.0f;
constexpr float corner = 12.0f;
constexpr float inset = 18.0f;

const juce::Colour titleColour { 0xffeeeff4 };
const juce::Colour closeColour { 0xff888b99 };
const juce::Colour descriptionColour { 0xff9a9dab };
} // namespace

class ShortcutsPanel::FocusWhenShown : public juce::ComponentMovementWatcher
{
public:
    // Watches the panel itself. The reference stays valid because the panel owns this watcher
    // through focusWhenShown.
    explicit FocusWhenShown (ShortcutsPanel& p) : ComponentMovementWatcher (&p), panel (p) {}

    using ComponentMovementWatcher::componentMovedOrResized;
    using ComponentMovementWatcher::componentVisibilityChanged;

    // Moving or resizing does not change whether the panel can take focus, so it is ignored.
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { takeFocus(); }
    void componentVisibilityChanged() override { takeFocus(); }

private:
    // A window reports itself visible before its native window is shown,
    // and only a shown window can take the focus: try once that has happened.
    void takeFocus()
    {
        // The SafePointer makes the deferred call do nothing if the panel is deleted before the
        // call runs.
        juce::MessageManager::callAsync (
            [safePanel = juce::Component::SafePointer<ShortcutsPanel> (&panel)]
            {
                // Skips the grab when the panel is already focused or does not want focus.
                // hasKeyboardFocus (false) checks the panel itself, not its children.
                if (safePanel != nullptr && safePanel->isShowing() && safePanel->getWantsKeyboardFocus()
                    && ! safePanel->hasKeyboardFocus (false))
                    safePanel->grabKeyboardFocus();
            });
    }

    ShortcutsPanel& panel;
};

// The watcher is created in the initialiser, so it is watching from the panel's construction
// onward.
ShortcutsPanel::ShortcutsPanel() : focusWhenShown (std::make_unique<FocusWhenShown> (*this))
{
    // Not opaque because the dim fill is translucent, so whatever lies underneath must still be
    // painted.
    setOpaque (false);
    // First in the window's focus order, so a window that gains the focus
    // later hands it to the panel.
    setExplicitFocusOrder (1);
}

ShortcutsPanel::~ShortcutsPanel() = default;

std::vector<std::pair<juce::String, juce::String>> ShortcutsPanel::rows()
{
    // The list is built anew on every call. cardBounds uses only its size.
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    return {
        { "Drag the curve", "width" },
        { utf8 ("\xe2\x87\xa7 Shift + drag"), "fine adjust" },
        { "Double click the display", "add a crossover (Split)" },
        { "Drag a crossover", "move it" },
        { "Click a section", "select it" },
        { utf8 ("Delete / \xe2\x8c\xab"), "remove the selected section" },
        { "Right click a section", "section menu" },
        { "Double click a value", "type it" },
        { "Double click Output", "back to 0 dB" },
    };
}

juce::Rectangle<float> ShortcutsPanel::cardBounds() const
{
    const auto bounds = getLocalBounds().toFloat();
    // The nine rows give 9 * 26 + 46 + 14 = 294 pixels.
    const float height = static_cast<float> (rows().size()) * rowHeight + headerHeight + bottomMargin;
    // For example, in a 600 x 400 panel the card's top-left corner is at (100, 53). The offsets go
    // negative when the panel is smaller than the card.
    return { bounds.getX() + (bounds.getWidth() - cardWidth) / 2.0f, bounds.getY() + (bounds.getHeight() - height) / 2.0f, cardWidth,
             height };
}

void ShortcutsPanel::requestClose()
{
    // With no onClose set, nothing happens and the panel stays open.
    if (onClose)
        onClose();
}

// Any button: the close box and everything outside the card close; the rest
// of the card does nothing. Nothing reaches the controls underneath.
void ShortcutsPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto card = cardBounds();
    const auto p = e.position;
    // A 24 x 24 box, 16 px in from the card's right edge and 12 px down from its top. The X drawn
    // in paint is centred at (right - 28, top + 24), which is the box's centre.
    const juce::Rectangle<float> closeBox { card.getRight() - 40.0f, card.getY() + 12.0f, 24.0f, 24.0f };

    if (closeBox.contains (p) || ! card.contains (p))
        requestClose();
}

bool ShortcutsPanel::keyPressed (const juce::KeyPress& key)
{
    // Any other key returns false, so the press passes on to the parents' key handling.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    requestClose();
    return true;
}

void ShortcutsPanel::paint (juce::Graphics& g)
{
    const auto card = cardBounds();

    g.fillAll (juce::Colour (0x33000000));

    juce::Path cardPath;
    cardPath.addRoundedRectangle (card, corner);
    // Draws a wide, soft shadow and a tight, close one before the card, so the card covers their
    // inner part.
    juce::DropShadow (juce::Colours::black.withAlpha (0.45f), 40, { 0, 18 }).drawForPath (g, cardPath);
    juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 6, { 0, 2 }).drawForPath (g, cardPath);

    if (backdrop.isValid())
    {
        // The snapshot is stretched over the whole panel and then clipped to the card's shape, so
        // only the part behind the card shows. The saved state restores the clip afterwards.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cardPath);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (backdrop, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
    }

    zel::drawGlassPanel (g, card, corner, juce::Colour (0xff1f1f22), 0.72f);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (card.expanded (0.5f), corner + 0.5f, 0.5f);

    // Integer card edges, for the drawText overloads that take int coordinates.
    const auto x = static_cast<int> (card.getX());
    const auto y = static_cast<int> (card.getY());
    const auto right = static_cast<int> (card.getRight());

    g.setColour (titleColour);
    g.setFont (zel::mulishFont (14.0f, juce::Font::bold));
    g.drawText ("Shortcuts", x + 18, y + 12, 200, 24, juce::Justification::centredLeft, true);

    // An 8 x 8 X centred in the 24 x 24 close box.
    g.setColour (closeColour);
    const float r = card.getRight();
    const float t = card.getY();
    g.drawLine (r - 32.0f, t + 20.0f, r - 24.0f, t + 28.0f, 1.4f);
    g.drawLine (r - 24.0f, t + 20.0f, r - 32.0f, t + 28.0f, 1.4f);

    // Rows start below the header. Each row gets a faint divider along its top, inset by 18 px on
    // both sides.
    float rowY = card.getY() + headerHeight;
    for (const auto& [keyText, description] : rows())
    {
        const auto top = static_cast<int> (rowY);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (card.getX() + inset, rowY, card.getWidth() - 2.0f * inset, 1.0f);

        g.setColour (titleColour);
        g.setFont (zel::mulishFont (12.0f, juce::Font::bold));
        g.drawText (keyText, x + 18, top, 170, 26, juce::Justification::centredLeft, true);

        g.setColour (descriptionColour);
        g.setFont (zel::mulishFont (12.0f));
        // The description box ends 18 px inside the card's right edge, mirroring the key text's 18
        // px left inset.
        g.drawText (description, right - 198, top, 180, 26, juce::Justification::centredRight, true);

        rowY += rowHeight;
    }
}
