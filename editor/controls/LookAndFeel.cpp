/*
 * The editor's base look-and-feel. The constructor fills the colour table from the palette and
 * theme. The overrides draw pill buttons, glass switch toggles, glass popup menus and combo boxes,
 * labels in mulishFont, and a thin linear slider. theme is read at draw time, but the colour table
 * is written only in applyPalette, so a later theme change reaches the table only if applyPalette
 * runs again. drawMenuItem and drawMenuSectionHeader take a scale so the menu subclass can reuse
 * them, and this class passes 1. The slider reacts to a "cap" proportion and a "fillFrom" value
 * stored in its properties.
 */
#include "editor/controls/LookAndFeel.h"

#include "editor/controls/Glass.h"

namespace zel
{
namespace
{
// Shrinks the rectangle by half a pixel on each side so that 1 px strokes at the edge fall fully
// inside. Width and height never go negative.
juce::Rectangle<float> reducedByHalf (juce::Rectangle<float> r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };
}

const juce::Colour switchOnColour { 0xff30d158 };
const juce::Colour menuTint { 0xff28282c };
const juce::Colour menuHighlight { 0xff0a64d8 };
} // namespace

// The values follow ToggleGeometry's field order. The knob sits 1.5 px from the track's left edge
// when off and at 14.5 when on, where it ends at 28.5, leaving 1.5 px before the 30 px track's
// right edge.
const LookAndFeel::ToggleGeometry LookAndFeel::mainToggle { true, 12.0f, 40.0f, 12.5f, 35.0f, 30.0f, 17.0f, 14.5f, 14.0f };

LookAndFeel::LookAndFeel()
{
    applyPalette();
}

void LookAndFeel::applyPalette()
{
    const auto focus = palette::accent.brighter (0.4f);
    const std::pair<int, juce::Colour> table[] = {
        { juce::ResizableWindow::backgroundColourId, theme->background },
        { juce::Label::textColourId, theme->text },
        { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
        { juce::Label::textWhenEditingColourId, theme->text },
        { juce::Label::backgroundWhenEditingColourId, palette::inputBackground },
        { juce::Label::outlineWhenEditingColourId, focus },
        { juce::TextEditor::textColourId, theme->text },
        { juce::TextEditor::backgroundColourId, palette::inputBackground },
        { juce::TextEditor::outlineColourId, theme->control },
        { juce::TextEditor::focusedOutlineColourId, focus },
        { juce::TextEditor::highlightColourId, palette::accent.withAlpha (0.5f) },
        { juce::CaretComponent::caretColourId, theme->text },
        { juce::Slider::trackColourId, palette::accent },
        { juce::Slider::backgroundColourId, palette::track },
        { juce::TextButton::buttonColourId, theme->control },
        { juce::TextButton::textColourOffId, theme->text },
        { juce::TextButton::textColourOnId, theme->text },
        { juce::ToggleButton::textColourId, theme->text },
        { juce::ComboBox::textColourId, theme->text },
        { juce::ComboBox::backgroundColourId, theme->control },
        { juce::ComboBox::outlineColourId, juce::Colours::transparentBlack },
        { juce::PopupMenu::backgroundColourId, menuTint.withAlpha (0.9f) },
        { juce::PopupMenu::textColourId, theme->text },
        { juce::PopupMenu::headerTextColourId, theme->textDim },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::accent },
        { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { juce::AlertWindow::backgroundColourId, theme->surface },
        { juce::AlertWindow::textColourId, theme->text },
        { juce::AlertWindow::outlineColourId, palette::outline },
    };

    // Every entry is written with setColour, so later lookups through findColour return these
    // colours.
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool hovered,
                                        bool down)
{
    const auto r = reducedByHalf (button.getLocalBounds().toFloat());
    const float corner = r.getHeight() / 2.0f;
    // Disabled buttons are drawn at 40% alpha.
    const float a = button.isEnabled() ? 1.0f : 0.4f;

    // A transparent background colour selects the ghost style: an outline only, plus a faint white
    // fill while hovered or pressed.
    if (backgroundColour.isTransparent())
    {
        if (down || hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.07f));
            g.fillRoundedRectangle (r, corner);
        }

        g.setColour (palette::ghostOutline.withMultipliedAlpha (a));
        g.drawRoundedRectangle (r, corner, 1.0f);
        return;
    }

    // Pressed takes priority over hovered.
    auto c = backgroundColour;
    if (down)
        c = c.darker (0.2f);
    else if (hovered)
        c = c.brighter (0.12f);

    g.setColour (c.withMultipliedAlpha (a));
    g.fillRoundedRectangle (r, corner);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int) { return mulishFont (12.5f); }

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The text colour follows the toggle state, using textColourOnId when on.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.45f));
    g.setFont (mulishFont (12.5f));
    const auto b = button.getLocalBounds();
    // The text is padded 8 px on each side and clipped, not shortened with an ellipsis, when too
    // wide.
    g.drawText (button.getButtonText(), b.getX() + 8, b.getY(), juce::jmax (0, b.getWidth() - 16), b.getHeight(),
                juce::Justification::centred, false);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool hovered, bool)
{
    drawSwitchToggle (g, toggle, hovered, mainToggle);
}

void LookAndFeel::drawSwitchToggle (juce::Graphics& g, juce::ToggleButton& toggle, bool hovered, const ToggleGeometry& m)
{
    const auto b = toggle.getLocalBounds().toFloat();
    const auto panel = reducedByHalf (b);
    // reduceReference chooses whether the text and switch are measured from the reduced panel or
    // from the full bounds. The panel itself is always drawn reduced.
    const auto p = m.reduceReference ? panel : b;
    const bool on = toggle.getToggleState();

    // A corner of half the height gives fully round ends. The white fill rises from 0.055 to 0.09
    // alpha on hover.
    drawGlassPanel (g, panel, p.getHeight() / 2.0f, juce::Colours::white, hovered ? 0.09f : 0.055f);

    g.setColour (theme->text);
    g.setFont (mulishFont (m.fontHeight));
    // The text width is the width minus textInset minus switchSpace, floored at zero at each step.
    // For example, a 200 px wide box with mainToggle leaves 200 - 12 - 40 = 148 px.
    const juce::Rectangle<float> textArea { p.getX() + m.textInset, p.getY(),
                                            juce::jmax (0.0f, juce::jmax (0.0f, p.getWidth() - m.textInset) - m.switchSpace),
                                            p.getHeight() };
    g.drawText (toggle.getButtonText(), textArea.toNearestInt(), juce::Justification::centredLeft, false);

    // The track starts trackInset px left of the right edge and is vertically centred. With
    // mainToggle it is 30 px wide, starts 35 px in and so ends 5 px short of the edge.
    const juce::Rectangle<float> track { p.getRight() - m.trackInset, p.getY() + p.getHeight() / 2.0f - m.trackHeight / 2.0f,
                                         m.trackWidth, m.trackHeight };
    g.setColour (on ? switchOnColour : juce::Colours::white.withAlpha (0.16f));
    g.fillRoundedRectangle (track, m.trackHeight / 2.0f);

    juce::Path knob;
    // The knob sits 1.5 px below the track top. With a 17 px track and 14 px knob, that leaves 1.5
    // px above and below.
    knob.addEllipse (track.getX() + (on ? m.knobOn : 1.5f), track.getY() + 1.5f, m.knobSize, m.knobSize);
    // The shadow is drawn before the fill so the knob covers it, and the shadow is offset 1 px
    // down.
    juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 3, { 0, 1 }).drawForPath (g, knob);
    g.setColour (juce::Colours::white);
    g.fillPath (knob);
}

//==============================================================================
juce::Font LookAndFeel::getAlertWindowTitleFont() { return mulishFont (15.0f, juce::Font::bold); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return mulishFont (13.0f); }
juce::Font LookAndFeel::getAlertWindowFont() { return mulishFont (12.5f); }

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The plain tinted panel used when no glass backdrop is drawn.
    drawGlassPanel (g, reducedByHalf ({ 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }), 8.0f, menuTint, 0.9f);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                     const juce::Drawable*, const juce::Colour*)
{
    drawMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, 1.0f);
}

void LookAndFeel::drawMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, const juce::String& text, float scale)
{
    const auto x = static_cast<float> (area.getX());
    const auto width = static_cast<float> (area.getWidth());

    if (isSeparator)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        // The separator is a line across the row's middle, inset 8 * scale at each end.
        g.drawHorizontalLine (area.getY() + area.getHeight() / 2, x + 8.0f * scale, static_cast<float> (area.getRight()) - 8.0f * scale);
        return;
    }

    // The row's fill rectangle is inset 5 * scale horizontally and half a pixel vertically.
    const juce::Rectangle<float> r { x + 5.0f * scale, static_cast<float> (area.getY()) + 0.5f, juce::jmax (0.0f, width - 10.0f * scale),
                                     juce::jmax (0.0f, static_cast<float> (area.getHeight()) - 1.0f) };

    // Only active items get the highlight. A highlighted inactive item is drawn like an
    // unhighlighted one.
    if (isHighlighted && isActive)
    {
        g.setColour (menuHighlight);
        g.fillRoundedRectangle (r, 5.0f * scale);
        g.setColour (juce::Colours::white);
    }
    else
    {
        // Ticked items get a faint fill in place of a check mark.
        if (isTicked)
        {
            g.setColour (juce::Colours::white.withAlpha (0.09f));
            g.fillRoundedRectangle (r, 5.0f * scale);
        }

        g.setColour (isActive ? theme->text : theme->textDim.withAlpha (0.6f));
    }

    // For example, scale 1.2 gives an inset of 16 (15.6 rounded) and a font height of 15.6.
    const int inset = juce::roundToInt (13.0f * scale);
    g.setFont (mulishFont (13.0f * scale));
    g.drawText (text, area.getX() + inset, area.getY(), juce::jmax (0, area.getWidth() - 2 * inset), area.getHeight(),
                juce::Justification::centredLeft, true);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    drawMenuSectionHeader (g, area, sectionName, 1.0f);
}

void LookAndFeel::drawMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName,
                                         float scale)
{
    // Headers sit at 12 * scale, one unit left of the item text's 13 * scale.
    const int inset = juce::roundToInt (12.0f * scale);
    g.setColour (theme->textDim);
    g.setFont (mulishFont (11.5f * scale));
    g.drawText (sectionName, area.getX() + inset, area.getY(), juce::jmax (0, area.getWidth() - 2 * inset), area.getHeight(),
                juce::Justification::centredLeft, true);
}

juce::Font LookAndFeel::getPopupMenuFont() { return mulishFont (13.0f); }

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    // isMouseOver (true) also counts child components such as the text label, so the hover tint
    // stays while the pointer is over the text.
    drawGlassPanel (g, reducedByHalf ({ 0.0f, 0.0f, w, h }), h / 2.0f, juce::Colours::white, box.isMouseOver (true) ? 0.1f : 0.065f);

    juce::Path chevron;
    // The chevron is 7 px wide and 3.5 px tall, centred 15 px from the right edge, to the right of
    // where the label ends.
    chevron.startNewSubPath (w - 18.5f, h / 2.0f - 1.75f);
    chevron.lineTo (w - 15.0f, h / 2.0f + 1.75f);
    chevron.lineTo (w - 11.5f, h / 2.0f - 1.75f);
    g.setColour (theme->textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.5f));
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return mulishFont (12.5f); }

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts 12 px in and ends at width - 22, which keeps it clear of the chevron that
    // begins at width - 18.5.
    label.setBounds (12, 0, box.getWidth() - 34, box.getHeight());
    label.setFont (mulishFont (12.5f));
}

//==============================================================================
void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even while editing, but the text is skipped then.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return;

    g.setFont (getLabelFont (label));
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // The text is limited to one line and may be squeezed down to the label's minimum horizontal
    // scale.
    g.drawFittedText (label.getText(), area, label.getJustificationType(), 1, label.getMinimumHorizontalScale());
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    const auto own = label.getFont();
    // Keeps the label's own height and style flags but replaces the typeface with mulishFont.
    return mulishFont (own.getHeight(), own.getStyleFlags());
}

//==============================================================================
void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                    juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    const auto left = static_cast<float> (x);
    const auto right = static_cast<float> (x + width);
    const float length = right - left;

    const auto& properties = slider.getProperties();
    // "cap" is a 0..1 proportion of the track. Without it the whole track is drawn normally. For
    // example, a cap of 0.5 on a 200 px track starting at x = 0 gives capX = 100.
    const float capX = properties.contains ("cap") ? left + static_cast<float> (properties["cap"]) * length : right;

    g.setColour (palette::track);
    g.fillRoundedRectangle (left, cy - 1.0f, capX - left, 2.0f, 1.0f);

    // The dimmed remainder and the 8 px tick at the cap are drawn only when the cap ends at least
    // half a pixel before the right end.
    if (capX < right - 0.5f)
    {
        g.setColour (palette::track.withMultipliedAlpha (0.35f));
        g.fillRoundedRectangle (capX, cy - 1.0f, right - capX, 2.0f, 1.0f);
        g.setColour (palette::track.brighter (0.4f));
        g.fillRect (capX - 0.5f, cy - 4.0f, 1.0f, 8.0f);
    }

    const auto proportionX = [&] (double value) { return left + static_cast<float> (slider.valueToProportionOfLength (value)) * length; };

    // The fill starts at the "fillFrom" value if set. Otherwise it starts at zero for ranges
    // symmetric about zero, such as -1..1, so the fill grows from the centre. For any other range
    // it starts at the left end.
    float origin = left;
    if (properties.contains ("fillFrom"))
        origin = proportionX (properties["fillFrom"]);
    else if (std::abs (slider.getMinimum() + slider.getMaximum()) < 1e-6)
        origin = proportionX (0.0);

    const float lo = juce::jmin (origin, sliderPos);
    const float hi = juce::jmax (origin, sliderPos);
    // Fills narrower than half a pixel are skipped.
    if (hi - lo > 0.5f)
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId).withMultipliedAlpha (slider.isEnabled() ? 1.0f : 0.4f));
        g.fillRoundedRectangle (lo, cy - 2.0f, hi - lo, 4.0f, 1.0f);
    }

    // The 2 px thumb is centred on sliderPos but clamped so it stays within the track.
    const float tx = sliderPos - 1.0f < left ? left : juce::jmin (right - 2.0f, sliderPos - 1.0f);
    g.setColour (theme->text);
    g.fillRoundedRectangle (tx, cy - 7.0f, 2.0f, 14.0f, 1.0f);
}

// A 1 px radius matches the thin thumb, so the slider's usable track runs almost the full
// component width.
int LookAndFeel::getSliderThumbRadius (juce::Slider&) { return 1; }

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&) { return mulishFont (13.0f, juce::Font::bold); }
} // namespace zel
