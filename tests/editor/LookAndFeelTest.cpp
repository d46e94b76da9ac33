// The look-and-feel checked by what it draws, and the backdrop blur.
#include "EditorTestSupport.h"

#include "editor/controls/Glass.h"

namespace
{
// Paints the component over an opaque black image of its own size, so a half-transparent pixel
// reads as onBlack() of its colour. Passing false makes the paint respect the component's alpha.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    c.paintEntireComponent (g, false);
    return image;
}

// Colour of `over` drawn at `alpha` on black, as 8-bit channels.
juce::Colour onBlack (juce::Colour over, float alpha)
{
    // Composites on opaque black, so the result is opaque; expectNear compares only red, green and
    // blue.
    return juce::Colours::black.overlaidWith (over.withAlpha (alpha));
}

// Each channel may differ by at most `tolerance` on the 0–255 scale, which absorbs antialiasing
// and rounding. Alpha is not compared, and `where` labels the failure.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
}
} // namespace

TEST (LookAndFeelDrawing, ToggleShowsGreenSwitchWithKnobThatMoves)
{
    zel::LookAndFeel lnf;
    juce::ToggleButton toggle ("Split");
    toggle.setLookAndFeel (&lnf);
    toggle.setBounds (0, 0, 120, 26);

    // Track: x from 120 - 0.5 - 35 = 84.5, 30 wide, centred at y 13.
    const int knobOffX = 84 + 1 + 7, knobOnX = 84 + 14 + 7;
    // Both states are sampled at the same x positions, 92 and 105, which lie 13 px apart. In the
    // on image 92 is bare track and 105 is the knob; in the off image the roles swap.
    const auto off = render (toggle);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = render (toggle);
    // The checks below read only the two images, so the component can drop the stack-local
    // look-and-feel here.
    toggle.setLookAndFeel (nullptr);

    // The on track at x 92 shows the fixed green; the knob at x 105 and the off knob at x 92 are
    // white.
    expectNear (on.getPixelAt (knobOffX, 13), juce::Colour (0xff30d158), 2, "on track");
    expectNear (on.getPixelAt (knobOnX, 13), juce::Colours::white, 2, "on knob");
    expectNear (off.getPixelAt (knobOffX, 13), juce::Colours::white, 2, "off knob");
    // The off track: white at 0.16 over the faint glass face.
    expectNear (off.getPixelAt (knobOnX + 1, 13), onBlack (juce::Colours::white, 0.055f).overlaidWith (juce::Colours::white.withAlpha (0.16f)), 3,
                "off track");
    // The pill's face, left of the text.
    expectNear (off.getPixelAt (5, 13), onBlack (juce::Colours::white, 0.055f), 2, "face");
}

TEST (LookAndFeelDrawing, CappedSliderDimsTrackBeyondCapAndFillsValue)
{
    zel::LookAndFeel lnf;
    zel::CappedSlider slider;
    slider.setLookAndFeel (&lnf);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 180.0, 1.0);
    // With a range of 0 to 180, a value of 45 and a cap of 150, the track splits into three parts:
    // value bar, plain track up to the cap, and dimmed track beyond it.
    slider.setValue (45.0, juce::dontSendNotification);
    slider.setColour (juce::Slider::trackColourId, zel::palette::viewAccent);
    slider.capProvider = [] { return 150.0; };
    slider.setBounds (0, 0, 212, 20);

    const auto image = render (slider);
    slider.setLookAndFeel (nullptr);

    // The vertical centre of the 20 px bounds.
    const int cy = 10;
    // The track spans x 1 to 211 (the thumb radius is 1): 150 of 180 lies at 176.
    const int capX = 176;
    // The value 45 lies at 1 + 210 × 45 / 180 = 53.5, so x 10 falls inside the value bar and x 100
    // lies between the value and the cap at 176.
    expectNear (image.getPixelAt (10, cy), zel::palette::viewAccent, 2, "value bar");
    expectNear (image.getPixelAt (100, cy), zel::palette::track, 2, "track below the cap");
    expectNear (image.getPixelAt (capX + 10, cy), onBlack (zel::palette::track, 0.35f), 2, "dimmed track");
    // The tick is only required to be bright, not a given colour, three pixels above the track at
    // the cap.
    EXPECT_GT (image.getPixelAt (capX, cy - 3).getBrightness(), 0.2f) << "cap tick";
    // Zero tolerance: above the dimmed part the tick must not spread even one level of brightness.
    expectNear (image.getPixelAt (capX + 10, cy - 3), juce::Colours::black, 0, "nothing above the dimmed track");
}

TEST (LookAndFeelDrawing, GlassPanelIsTintedWithBrightTopRim)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        // The Graphics lives in its own scope so it is destroyed before any pixel is read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        zel::drawGlassPanel (g, { 6.0f, 10.0f, 180.0f, 80.0f }, 14.0f, juce::Colour (0xff26262a), 0.62f);
    }

    const auto inside = image.getPixelAt (100, 50);
    // The centre of the panel shows the tint colour at 0.62 over black.
    expectNear (inside, onBlack (juce::Colour (0xff26262a), 0.62f), 1, "tint");
    // The rim is drawn at the top edge (y 10), so it must be brighter than both the centre and the
    // bottom edge at y 89.
    EXPECT_GT (image.getPixelAt (100, 10).getBrightness(), inside.getBrightness());
    EXPECT_GT (image.getPixelAt (100, 10).getBrightness(), image.getPixelAt (100, 89).getBrightness());
    // x 2 lies left of the panel's edge at x 6, so it stays exactly black.
    expectNear (image.getPixelAt (2, 50), juce::Colours::black, 0, "outside");
}

TEST (LookAndFeelDrawing, TransparentTextButtonIsGhostOutline)
{
    zel::LookAndFeel lnf;
    juce::TextButton button ("Save");
    button.setLookAndFeel (&lnf);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setBounds (0, 0, 56, 24);
    const auto image = render (button);
    button.setLookAndFeel (nullptr);

    // The top-centre pixel sits on the thin outline; the wide tolerance allows for antialiasing of
    // a one-pixel line.
    expectNear (image.getPixelAt (28, 0), zel::palette::ghostOutline, 40, "outline");
    // Inside the border the button paints nothing while idle.
    expectNear (image.getPixelAt (4, 12), juce::Colours::black, 0, "no fill at rest");
}

TEST (Blur, ReturnsQuarterSizeImage)
{
    // In these cases the size is a quarter, rounded down but never below 1. For example 888 × 576
    // gives 222 × 144, 3 × 3 gives 1 × 1 rather than 0, and 7 × 400 gives 1 × 100.
    const std::pair<juce::Point<int>, juce::Point<int>> cases[] = {
        { { 888, 576 }, { 222, 144 } }, { { 3, 3 }, { 1, 1 } }, { { 7, 400 }, { 1, 100 } } };
    for (const auto& [in, out] : cases)
    {
        const auto blurred = zel::blurImage (juce::Image (juce::Image::ARGB, in.x, in.y, true), 9);
        EXPECT_EQ (blurred.getWidth(), out.x);
        EXPECT_EQ (blurred.getHeight(), out.y);
    }
    // A null input gives a null result rather than an empty image.
    EXPECT_FALSE (zel::blurImage ({}, 9).isValid());
}

TEST (Blur, UniformImageStaysUniformToItsEdges)
{
    const juce::Colour colour (0xff2f6a90);
    juce::Image source (juce::Image::ARGB, 200, 120, false);
    source.clear (source.getBounds(), colour);
    const auto blurred = zel::blurImage (source, 9);

    // Opposite corners, the centre and another corner of the 50 × 30 result are checked. Exact
    // equality means no edge darkens by averaging in pixels from beyond the border.
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (49, 29), juce::Point<int> (25, 15), juce::Point<int> (0, 29) })
        EXPECT_EQ (blurred.getPixelAt (p.x, p.y).getARGB(), colour.getARGB()) << p.toString();
}

TEST (Blur, StepBecomesRamp)
{
    // The 400 × 40 source turns black to white at x 200, which becomes x 50 in the 100 × 10
    // result.
    juce::Image source (juce::Image::ARGB, 400, 40, false);
    source.clear ({ 0, 0, 200, 40 }, juce::Colours::black);
    source.clear ({ 200, 0, 200, 40 }, juce::Colours::white);
    const auto blurred = zel::blurImage (source, 9);

    const auto level = [&] (int x) { return blurred.getPixelAt (x, 5).getRed(); };
    // Far from the step the levels stay at their extremes: x 0 is pure black, and x 99 is pure
    // white.
    EXPECT_EQ (level (0), 0);
    EXPECT_EQ (level (99), 255);
    // Across the step the ramp never falls, sits between 60 and 195 at x 45, and rises from x 40
    // to x 50.
    for (int x = 30; x < 70; ++x)
        EXPECT_LE (level (x), level (x + 1)) << x;
    EXPECT_GT (level (45), 60);
    EXPECT_LT (level (45), 195);
    EXPECT_GT (level (50), level (40));
}
