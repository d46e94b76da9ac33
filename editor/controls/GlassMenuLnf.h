#pragma once

#include "editor/controls/LookAndFeel.h"

// The editor window's look-and-feel. Popup menus open inside the owner
// component, drawn as glass over a blurred snapshot of it, with fonts and item
// sizes multiplied by the menu scale (matching the window's own scaling).
class GlassMenuLnf : public zel::LookAndFeel
{
public:
    GlassMenuLnf() = default;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // Options every menu of the editor opens with: next to target when given
    // (else at the mouse), inside the owner over a fresh backdrop.
    juce::PopupMenu::Options menuOptionsFor (juce::Component* target);

    // Refreshes the backdrop from the owner; nothing without an owner.
    void captureBackdrop();

    juce::Component* owner = nullptr; // not owned; set by the editor to itself
    juce::Image backdrop;             // quarter-size blurred snapshot of the owner
    juce::Component::SafePointer<juce::Component> menuWindow;
    float scale = 0.9f; // the editor sets 1.2 on every layout

private:
    juce::PopupMenu::Options withOwner (juce::PopupMenu::Options options);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassMenuLnf)
};
