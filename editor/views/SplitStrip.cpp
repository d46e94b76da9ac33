/*
 * Lays out up to eight section cards in a row. Each card holds an On switch, a Listen button, a
 * width slider and an In phase switch, which parameter attachments keep in step with the state.
 * Card geometry comes from cardWidth and cardX, which resized, paint and mouseDown all share, so
 * drawing and hit testing agree. setCrossovers changes numCrossovers, lays the cards out again,
 * caches the texts that paint draws and fades sections that are off. The constructor installs
 * compactLnf and the destructor removes it.
 */
#include "editor/views/SplitStrip.h"

#include "editor/controls/Glass.h"
#include "editor/controls/ValueText.h"
#include "engine/Parameters.h"

namespace
{
// Sections that are off keep their controls but show them faded.
constexpr float offAlpha = 0.4f;
constexpr double lowestHz = 20.0;
constexpr double highestHz = 20000.0;
} // namespace

void SplitStrip::CompactLnf::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool hovered, bool)
{
    // Built once and shared by every card's switch. The pressed flag is not passed on; only the
    // hover state and this geometry are.
    static const ToggleGeometry compact { false, 8.0f, 29.0f, 11.0f, 30.0f, 26.0f, 15.0f, 12.5f, 12.0f };
    drawSwitchToggle (g, toggle, hovered, compact);
}

//==============================================================================
SplitStrip::ListenButton::ListenButton() : Button ("Listen") {}

void SplitStrip::ListenButton::paintButton (juce::Graphics& g, bool hovered, bool)
{
    const auto b = getLocalBounds().toFloat();
    const bool on = getToggleState();
    const float cx = b.getCentreX();
    const float cy = b.getCentreY() + 0.5f;

    // When on, the button is a solid accent circle with a white glyph. When off, it uses the
    // shared round background and the theme's text colour.
    if (on)
    {
        g.setColour (accentColour);
        g.fillEllipse (b);
    }
    else
    {
        drawRoundButtonBackground (g, b, hovered);
    }

    g.setColour (on ? juce::Colours::white : zel::defaultTheme.text);
    juce::Path band;
    // The glyph is an upper half circle of radius 4.6, running from -halfPi to +halfPi around the
    // centre, with a short rounded bar hanging below each end.
    band.addCentredArc (cx, cy, 4.6f, 4.6f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.strokePath (band, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillRoundedRectangle (cx - 4.6f - 1.3f, cy - 0.5f, 2.8f, 5.0f, 1.2f);
    g.fillRoundedRectangle (cx + 4.6f - 1.5f, cy - 0.5f, 2.8f, 5.0f, 1.2f);
}

SplitStrip::AddButton::AddButton() : Button ("Add section") {}

void SplitStrip::AddButton::paintButton (juce::Graphics& g, bool hovered, bool pressed)
{
    const auto b = getLocalBounds().toFloat();
    const auto c = b.getCentre();

    // The accent shows only while the button is held down.
    if (pressed)
    {
        g.setColour (accentColour);
        g.fillEllipse (b);
    }
    else
    {
        drawRoundButtonBackground (g, b, hovered);
    }

    g.setColour (zel::defaultTheme.text);
    // A 10 x 1.4 plus sign centred in the button.
    g.fillRoundedRectangle (c.x - 5.0f, c.y - 0.7f, 10.0f, 1.4f, 0.7f);
    g.fillRoundedRectangle (c.x - 0.7f, c.y - 5.0f, 1.4f, 10.0f, 0.7f);
}

void SplitStrip::drawRoundButtonBackground (juce::Graphics& g, juce::Rectangle<float> b, bool hovered)
{
    juce::Path circle;
    // The circle is inset by half a pixel so the 0.5-wide outline stays inside the bounds. jmax
    // keeps bounds under 1 px from giving a negative size.
    circle.addEllipse (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f), juce::jmax (0.0f, b.getHeight() - 1.0f));
    g.setColour (juce::Colours::white.withAlpha (hovered ? 0.1f : 0.065f));
    g.fillPath (circle);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.strokePath (circle, juce::PathStrokeType (0.5f));
}

//==============================================================================
SplitStrip::SplitStrip (juce::AudioProcessorValueTreeState& state, juce::Colour accent)
{
    // The card controls inherit this look-and-feel unless they set their own.
    setLookAndFeel (&compactLnf);

    for (int i = 0; i < static_cast<int> (cards.size()); ++i)
    {
        auto& card = cards[static_cast<size_t> (i)];
        // Parameter ids are numbered from 1, while cards are indexed from 0.
        const int n = i + 1;

        card.widthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        card.widthSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        card.widthSlider.setColour (juce::Slider::trackColourId, accent);
        card.listenButton.accentColour = accent;
        // Each hook receives the 0-based card index and may be empty. When widthCapFor is empty,
        // the slider's capProvider returns 170.
        card.listenButton.onClick = [this, i] { if (onListen) onListen (i); };
        card.widthSlider.capProvider = [this, i] { return widthCapFor ? widthCapFor (i) : 170.0; };
        card.inPhaseToggle.onUserClick = [this, i] { if (onInPhaseClicked) onInPhaseClicked (i); };

        for (auto* control : std::initializer_list<juce::Component*> { &card.onButton, &card.listenButton, &card.widthSlider, &card.inPhaseToggle })
            addAndMakeVisible (control);

        // All eight cards are bound to their parameters, including the cards that are hidden.
        card.onAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, params::sectionOnId (n), card.onButton);
        card.widthAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, params::sectionWidthId (n), card.widthSlider);
        card.inPhaseAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, params::sectionMonoId (n), card.inPhaseToggle);
    }

    addButton.accentColour = accent;
    addButton.setTooltip ("Add a section");
    addButton.onClick = [this] { if (onAddSection) onAddSection(); };
    // Added hidden; resized shows it while there are fewer than seven crossovers.
    addChildComponent (addButton);

    // A press on any card control selects that card too.
    addMouseListener (this, true);
    accentColour = accent;
}

SplitStrip::~SplitStrip()
{
    // Removes compactLnf from the strip before the members, compactLnf among them, are destroyed.
    setLookAndFeel (nullptr);
}

int SplitStrip::cardWidth() const
{
    const int n = numCrossovers;
    // Takes the width left after a 12 px margin on each side, an 8 px gap between cards and, while
    // the add button shows, 30 px for it. That width is split among the n + 1 cards and capped at
    // 210. For example, width 800 with 3 crossovers gives (800 - 24 - 24 - 30) / 4 = 180.
    return juce::jmin (210, (getWidth() - 24 - 8 * n - (n < 7 ? 30 : 0)) / (n + 1));
}

int SplitStrip::cardX (int card) const
{
    // Card left edges start at 12 and step by the card width plus the 8 px gap.
    return 12 + card * (cardWidth() + 8);
}

void SplitStrip::resized()
{
    const int w = cardWidth();
    for (int i = 0; i < static_cast<int> (cards.size()); ++i)
    {
        auto& card = cards[static_cast<size_t> (i)];
        const int x = cardX (i);
        // The On and Listen buttons sit at y 32, the slider at 76 and the In phase switch at 99.
        // paint draws the number and range at y 9 and the Width line at y 59, in the gaps between
        // them.
        card.onButton.setBounds (x, 32, w - 26, 22);
        card.listenButton.setBounds (x + w - 22, 32, 22, 22);
        card.widthSlider.setBounds (x, 76, w, 18);
        card.inPhaseToggle.setBounds (x, 99, w, 22);

        for (auto* control : std::initializer_list<juce::Component*> { &card.onButton, &card.listenButton, &card.widthSlider, &card.inPhaseToggle })
            control->setVisible (i <= numCrossovers);
    }

    const int n = numCrossovers;
    // a is the right edge of the last card. The 22 px button is centred in the space between a and
    // the strip's right margin of 12.
    const int a = 12 + (n + 1) * w + 8 * n;
    addButton.setBounds (a + (getWidth() - a - 34) / 2, (getHeight() - 22) / 2, 22, 22);
    addButton.setVisible (n < 7);
}

void SplitStrip::mouseDown (const juce::MouseEvent& e)
{
    // Converted to the strip's coordinates because the listener added in the constructor also
    // reports presses on child controls, in those controls' own coordinates.
    const int x = e.getEventRelativeTo (this).x;
    const int w = cardWidth();
    for (int i = 0; i <= numCrossovers; ++i)
    {
        // Each card's hit area reaches 4 px into the gap on both sides, so every gap is split
        // between its neighbours. A press to the right of the last card selects nothing.
        const int left = cardX (i) - 4;
        if (x >= left && x < left + w + 8)
        {
            if (onSelectSection)
                onSelectSection (i);
            return;
        }
    }
}

void SplitStrip::setCrossovers (const double* hz, int count)
{
    // count is clamped to 0..7 so that cards[n] stays in range. hz must hold at least n values.
    const int n = juce::jlimit (0, static_cast<int> (cards.size()) - 1, count);
    bool changed = false;

    // Lay the cards out again before their texts change.
    if (n != numCrossovers)
    {
        numCrossovers = n;
        changed = true;
        // resized positions the controls and shows or hides them for the new count.
        resized();
    }

    for (int i = 0; i <= n; ++i)
    {
        auto& card = cards[static_cast<size_t> (i)];
        // A section spans from the previous crossover, or 20 Hz for the first, to its own
        // crossover, or 20 kHz for the last. For example, with crossovers at 200 and 1200, card 1
        // gets rangeText (200, 1200) and card 2 gets rangeText (1200, 20000).
        const auto rangeText = zel::rangeText (i == 0 ? lowestHz : hz[i - 1], i == n ? highestHz : hz[i]);
        const auto widthText = card.widthSlider.getTextFromValue (card.widthSlider.getValue());
        const bool on = card.onButton.getToggleState();

        // The texts are cached so paint need not query the controls, and a refresh with nothing
        // changed causes no repaint.
        if (rangeText != card.rangeText || widthText != card.widthText || on != card.sectionOn)
        {
            changed = true;
            card.rangeText = rangeText;
            card.widthText = widthText;
            card.sectionOn = on;
        }

        const float alpha = on ? 1.0f : offAlpha;
        // Only the slider's alpha is compared; the In phase switch is always set together with it.
        if (! juce::exactlyEqual (card.widthSlider.getAlpha(), alpha))
        {
            card.widthSlider.setAlpha (alpha);
            card.inPhaseToggle.setAlpha (alpha);
        }
    }

    if (changed)
        repaint();
}

void SplitStrip::paint (juce::Graphics& g)
{
    const int w = cardWidth();
    const float height = static_cast<float> (getHeight());
    const auto textDim = compactLnf.theme->textDim;
    const auto text = compactLnf.theme->text;

    for (int i = 0; i <= numCrossovers; ++i)
    {
        const auto& card = cards[static_cast<size_t> (i)];
        const int x = cardX (i);
        const float fx = static_cast<float> (x);
        const float fw = static_cast<float> (w);
        // Uses the sectionOn state cached by setCrossovers, so paint follows the last refresh
        // rather than the switch directly.
        const float a = card.sectionOn ? 1.0f : offAlpha;
        const bool selected = i == selectedSection;

        // The selected card gets a faint highlight reaching 6 px beyond each side and an accent
        // bar along its top.
        if (selected)
        {
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (fx - 6.0f, 4.0f, fw + 12.0f, height - 8.0f, 10.0f);
            g.setColour (accentColour);
            g.fillRoundedRectangle (fx + 4.0f, 4.0f, fw - 8.0f, 2.0f, 1.0f);
        }

        // The selected card's number keeps the accent readable when the section is off.
        g.setColour (selected ? accentColour.withMultipliedAlpha (juce::jmax (0.7f, a)) : juce::Colours::white.withAlpha (a));
        g.setFont (zel::mulishFont (13.0f, juce::Font::bold));
        // Card numbers are shown 1-based, matching the parameter ids.
        g.drawText (juce::String (i + 1), x, 9, 16, 18, juce::Justification::centredLeft, true);

        g.setColour (textDim);
        g.setFont (zel::mulishFont (10.5f));
        g.drawText (card.rangeText, x + 14, 9, w - 14, 18, juce::Justification::centredRight, true);

        g.setColour (textDim.withMultipliedAlpha (a));
        g.drawText ("Width", x, 59, 40, 16, juce::Justification::centredLeft, true);

        g.setColour (text.withMultipliedAlpha (a));
        g.setFont (zel::mulishFont (12.5f, juce::Font::bold));
        g.drawText (card.widthText, x + 30, 59, w - 30, 16, juce::Justification::centredRight, true);
    }
}
