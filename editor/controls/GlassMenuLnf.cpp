/*
 * Makes popup menus open inside the owner component, drawn as glass over a blurred copy of it,
 * with fonts and item sizes scaled by scale. Every menu opened through menuOptionsFor or a combo
 * box goes through withOwner. withOwner captures a fresh backdrop and makes the owner the parent.
 * preparePopupMenuWindow records the menu window so the background painter can line the backdrop
 * up with it. If the backdrop, window, owner or parent is missing, the background falls back to
 * the base tinted panel.
 */
#include "editor/controls/GlassMenuLnf.h"

#include "editor/controls/Glass.h"

void GlassMenuLnf::captureBackdrop()
{
    if (owner != nullptr)
        backdrop = zel::blurredBackdrop (*owner);
}

juce::PopupMenu::Options GlassMenuLnf::withOwner (juce::PopupMenu::Options options)
{
    // Without an owner the options pass through unchanged and no backdrop is taken.
    if (owner == nullptr)
        return options;

    // The backdrop is captured each time a menu opens, so it shows the owner as it looks at that
    // moment.
    captureBackdrop();
    return options.withParentComponent (owner);
}

juce::PopupMenu::Options GlassMenuLnf::menuOptionsFor (juce::Component* target)
{
    juce::PopupMenu::Options options;
    // With no target the options keep their default placement.
    if (target != nullptr)
        options = options.withTargetComponent (target);

    return withOwner (options);
}

juce::PopupMenu::Options GlassMenuLnf::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return withOwner (LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label));
}

void GlassMenuLnf::preparePopupMenuWindow (juce::Component& newWindow)
{
    // The SafePointer turns null if the menu window is deleted, which sends painting to the
    // fallback branch.
    menuWindow = &newWindow;
}

void GlassMenuLnf::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options& options)
{
    auto* parent = options.getParentComponent();
    if (! backdrop.isValid() || menuWindow == nullptr || owner == nullptr || parent == nullptr)
    {
        drawPopupMenuBackground (g, width, height);
        return;
    }

    const juce::Rectangle<float> r { 0.5f, 0.5f, juce::jmax (0.0f, static_cast<float> (width) - 1.0f),
                                     juce::jmax (0.0f, static_cast<float> (height) - 1.0f) };
    // p is the menu window's origin in owner coordinates. Drawing the owner-sized backdrop at -p
    // aligns it with what lies behind the menu. For example, a window at (100, 40) draws the
    // backdrop from (-100, -40).
    const auto p = owner->getLocalPoint (menuWindow.getComponent(), juce::Point<int>());

    {
        // The saved state restores the clip and resampling quality before the tint and outline are
        // drawn.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (r, 9.0f);
        g.reduceClipRegion (clip);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The quarter-size backdrop is stretched back to the owner's full size, and high-quality
        // resampling softens the upscale.
        g.drawImage (backdrop, juce::Rectangle<int> (-p.x, -p.y, owner->getWidth(), owner->getHeight()).toFloat(),
                     juce::RectanglePlacement::stretchToFit, false);
    }

    // The dark tint at 0.72 alpha goes over the backdrop, followed by a thin black outline on the
    // same rounded shape.
    zel::drawGlassPanel (g, r, 9.0f, juce::Colour (0xff1f1f22), 0.72f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (r, 9.0f, 0.5f);
}

void GlassMenuLnf::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                      bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                      const juce::Drawable*, const juce::Colour*)
{
    drawMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, scale);
}

void GlassMenuLnf::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    drawMenuSectionHeader (g, area, sectionName, scale);
}

juce::Font GlassMenuLnf::getPopupMenuFont()
{
    return zel::mulishFont (13.0f * scale);
}

void GlassMenuLnf::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                              int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // The base measures are scaled and rounded. For example, a height of 24 at scale 1.2 becomes
    // 28.8, which rounds to 29.
    idealWidth = juce::roundToInt (static_cast<float> (idealWidth) * scale);
    idealHeight = juce::roundToInt (static_cast<float> (idealHeight) * scale);
}
