#pragma once

#include "editor/controls/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel
{
// The editor's base look-and-feel: the palette and theme as colour table,
// Mulish fonts, pill buttons, switch toggles, glass menus and combo boxes,
// and flat linear sliders that honour the "cap" and "fillFrom" properties.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool hovered, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool hovered, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool hovered, bool down) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    // Writes the colour table; called by the constructor.
    void applyPalette();

    // Shared by the menu look-and-feel, which scales the horizontal measures
    // (insets and font) by its menu scale.
    void drawMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                       bool isTicked, const juce::String& text, float scale);
    void drawMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName, float scale);

    const Theme* theme = &defaultTheme;

protected:
    // The switch-style toggle, at the measures of the main window or of the
    // compact section cards.
    struct ToggleGeometry
    {
        bool reduceReference; // whether the text and switch are placed in the reduced box
        float textInset, switchSpace, fontHeight;
        float trackInset, trackWidth, trackHeight, knobOn, knobSize;
    };

    void drawSwitchToggle (juce::Graphics&, juce::ToggleButton&, bool hovered, const ToggleGeometry&);

    static const ToggleGeometry mainToggle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace zel
