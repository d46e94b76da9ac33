/*
 * The plugin's window: the constructor binds sliders, switches and labels to parameters through
 * attachments, and a 30 Hz timer then polls the processor (readouts, the Split switch, active
 * crossovers, listen index, output correlation) and pushes changes into the child components. The
 * splitShown flag ties together which controls updateVisibility shows, where resized puts them and
 * which panels paint draws into its cached backdrop. Typed values and switch clicks reach the
 * parameters through setParameterValue and enforceWidthCap, each change wrapped in a host gesture,
 * with width capped at 150 where mono compatibility is on and at 170 elsewhere.
 */
#include "editor/Editor.h"

#include "dsp/CrossoverNetwork.h"
#include "editor/controls/Glass.h"
#include "editor/controls/ValueText.h"
#include "engine/Processor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Reads the plain value, so a switch stored as 0 or 1 counts as on only at 1.
bool isOn (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    return state.getRawParameterValue (parameterId)->load() > 0.5f;
}

void setTextIfChanged (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

// The window's backdrop texture: a faint grain over a dark vertical gradient.
// The grain comes from a fixed seed, drawn row by row, so every window shows
// the same texture; the pixels are changed in one pass through one bitmap access.
juce::Image makeBackdropTexture (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // This Graphics lives in its own scope, so it is gone before the bitmap access below
        // changes the same pixels.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e1e21), 0.0f, 0.0f, juce::Colour (0xff141416), 0.0f,
                                                 static_cast<float> (height), false));
        g.fillAll();
    }

    // The same seed and the same row-by-row order of draws give each pixel the same offset in
    // every window.
    juce::Random random (7);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Offsets lie within ±0.011: a draw of 0.75 gives e = 0.25 × 0.022 = 0.0055 and
            // brightens by that much, while a draw of 0.25 darkens by 0.0055.
            const float e = (random.nextFloat() - 0.5f) * 0.022f;
            const auto c = pixels.getPixelColour (x, y);
            pixels.setPixelColour (x, y, e > 0.0f ? c.brighter (e) : c.darker (-e));
        }

    return image;
}

// The backdrop as the window shows it, in physical pixels: the texture drawn
// once through the window's scale over the background colour, so that every
// later paint only copies pixels instead of resampling the whole texture.
juce::Image makeBackdrop (juce::Colour background, float pixelScale)
{
    using Editor = ZelTovinAudioProcessorEditor;
    // Built at logical size, then drawn once scaled by s: if scale were 1.25 and the pixel scale
    // 2, s would be 2.5.
    const auto texture = makeBackdropTexture (Editor::logicalWidth, Editor::logicalHeight);
    const float s = Editor::scale * pixelScale;
    // Opaque, so that painting it is a plain copy.
    juce::Image image (juce::Image::RGB, juce::roundToInt (Editor::logicalWidth * s), juce::roundToInt (Editor::logicalHeight * s), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (s));
    g.drawImageAt (texture, 0, 0);
    return image;
}

// Releases every slider inside c that is being dragged, as the mouse would:
// its attachment then ends the parameter's gesture.
void releaseDraggedSliders (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        releaseDraggedSliders (*child);
        auto* slider = dynamic_cast<juce::Slider*> (child);
        // getThumbBeingDragged() is negative when no thumb is held, so only a slider in the middle
        // of a drag gets the event.
        if (slider == nullptr || slider->getThumbBeingDragged() < 0)
            continue;

        const auto now = juce::Time::getCurrentTime();
        // A synthetic mouse-up from the main mouse source: zero position, no modifiers, the slider
        // as both event and originating component, and a single click at the current time.
        slider->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                           juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, slider, slider, now, {}, now, 1,
                           false });
    }
}

// A change to either size without the other stops the build here.
static_assert (sizeof (ZelTovinAudioProcessorEditor::scopeSamples) / sizeof (float) == ZelTovinAudioProcessor::scopeSize,
               "the editor copies the whole mid ring");
} // namespace

// A horizontal bar slider without a text box (the readouts sit beside it).
void ZelTovinAudioProcessorEditor::showBarSlider (juce::Slider& slider, juce::Colour track)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::trackColourId, track);
    addAndMakeVisible (slider);
}

// Order matters: the look-and-feel is set first, every attachment exists before setSize lays the
// window out, and timerCallback runs once directly so the first paint already has readouts before
// the 30 Hz timer starts.
ZelTovinAudioProcessorEditor::ZelTovinAudioProcessorEditor (ZelTovinAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      rangeFilet (*p.apvts.getParameter ("range_lo"), *p.apvts.getParameter ("range_hi")),
      splitStrip (p.apvts, zel::palette::viewAccent)
{
    auto& state = processorRef.apvts;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    setLookAndFeel (&glassLookAndFeel);
    glassLookAndFeel.owner = this;

    spreadView.accentColour = zel::palette::viewAccent;
    addAndMakeVisible (spreadView);

    showBarSlider (widthSlider, zel::palette::viewAccent);
    widthAttachment = std::make_unique<SliderAttachment> (state, "width", widthSlider);
    // The width slider uses the single-band cap: 150 with mono compatibility on, 170 otherwise.
    widthSlider.capProvider = [this] { return widthCap (-1); };

    for (auto* readout : { &widthLabel, &rangeLabel })
    {
        readout->setFont (zel::mulishFont (26.0f, juce::Font::bold));
        readout->setJustificationType (juce::Justification::centredRight);
        readout->setBorderSize ({});
        readout->setMinimumHorizontalScale (0.6f);
        addAndMakeVisible (readout);
    }

    // Editing starts on a double-click only, and losing focus keeps the typed text, which
    // onTextChange then applies.
    widthLabel.setEditable (false, true, false);
    widthLabel.onTextChange = [this] { widthLabelEdited(); };
    rangeLabel.setInterceptsMouseClicks (false, false);

    rangeFilet.accentColour = zel::palette::viewAccent;
    addAndMakeVisible (rangeFilet);

    showBarSlider (outputSlider, zel::palette::outputAccent);
    outputAttachment = std::make_unique<SliderAttachment> (state, "output_gain", outputSlider);
    outputSlider.setDoubleClickReturnValue (true, 0.0);
    // The value bar grows from 0 dB.
    outputSlider.getProperties().set ("fillFrom", 0.0);

    outputLabel.setFont (zel::mulishFont (13.0f, juce::Font::bold));
    outputLabel.setJustificationType (juce::Justification::centredRight);
    outputLabel.setBorderSize ({});
    outputLabel.setEditable (false, true, false);
    outputLabel.onTextChange = [this] { outputLabelEdited(); };
    addAndMakeVisible (outputLabel);

    inPhaseAttachment = std::make_unique<ButtonAttachment> (state, "mono_compatible", inPhaseToggle);
    splitAttachment = std::make_unique<ButtonAttachment> (state, "split", splitToggle);
    bypassAttachment = std::make_unique<ButtonAttachment> (state, "bypass", bypassToggle);
    linearPhaseAttachment = std::make_unique<ButtonAttachment> (state, "linear_phase", linearPhaseToggle);

    addAndMakeVisible (linearPhaseToggle);

    qualitySwitch.getMenuOptions = [this] (juce::Component* target) { return glassLookAndFeel.menuOptionsFor (target); };
    qualityAttachment = std::make_unique<juce::ParameterAttachment> (
        *state.getParameter ("linear_quality"),
        [this] (float value)
        {
            qualitySwitch.choice = juce::roundToInt (value);
            qualitySwitch.repaint();
        },
        nullptr);
    // Shows the stored quality before the first paint instead of waiting for a parameter change.
    qualityAttachment->sendInitialUpdate();
    // A chosen index is sent as one whole gesture, so the host sees a single begin, set and end.
    qualitySwitch.onChange = [this] (int chosen) { qualityAttachment->setValueAsCompleteGesture (static_cast<float> (chosen)); };

    linearPhaseToggle.onStateChange = [this] { updateQualitySwitchActive(); };
    qualitySwitch.active = linearPhaseToggle.getToggleState();
    addAndMakeVisible (qualitySwitch);

    // Turning mono compatibility on pulls a width above 150 down to it: 165 becomes 150, while 140
    // stays.
    inPhaseToggle.onUserClick = [this] { enforceWidthCap (-1); };
    for (auto* toggle : std::initializer_list<juce::Component*> { &inPhaseToggle, &splitToggle, &bypassToggle })
        addAndMakeVisible (toggle);
    addChildComponent (splitStrip);

    wireEditingHooks();
    splitStrip.onSelectSection = [this] (int s) { selectSection (s); };
    splitStrip.onListen = [this] (int s) { toggleListen (s); };
    splitStrip.widthCapFor = [this] (int s) { return widthCap (s); };
    splitStrip.onInPhaseClicked = [this] (int s) { enforceWidthCap (s); };

    // Seeded before setSize and updateVisibility, so the first layout and the first timer tick
    // agree with the switch.
    splitShown = splitToggle.getToggleState();

    dotsButton.onClick = [this] { showSettingsMenu(); };
    addAndMakeVisible (dotsButton);

    presetBox.setTextWhenNothingSelected (juce::String::fromUTF8 ("Preset\xe2\x80\xa6"));
    presetBox.onChange = [this] { presetSelected(); };
    addAndMakeVisible (presetBox);
    refreshPresetList();

    prevPresetButton.onClick = [this] { selectPreviousPreset(); };
    nextPresetButton.onClick = [this] { selectNextPreset(); };
    addAndMakeVisible (prevPresetButton);
    addAndMakeVisible (nextPresetButton);

    // A transparent face makes the look-and-feel draw an outlined button.
    savePresetButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    savePresetButton.onClick = [this] { showSaveDialog(); };
    addAndMakeVisible (savePresetButton);

    setResizable (false, false);
    // setSize lays the children out when the size changes; updateVisibility then lays them out
    // again for the current mode.
    setSize (juce::roundToInt (logicalWidth * scale), juce::roundToInt (logicalHeight * scale));
    updateVisibility();

    // Run once directly, because the timer's first tick would come about 33 ms later.
    timerCallback();
    startTimerHz (30);

    if (juce::SystemStats::getEnvironmentVariable ("ZEL_SNAP_SHORTCUTS", {}).isNotEmpty())
        showShortcuts();
}

ZelTovinAudioProcessorEditor::~ZelTovinAudioProcessorEditor()
{
    // Drags still running end their gestures, so the host does not keep a
    // parameter touched after the window closed (the range control ends its
    // own as it goes).
    spreadView.endDrag();
    releaseDraggedSliders (*this);
    stopTimer();
    // A menu still open when the host closes the window would outlive the
    // window and its look-and-feel, and stay modal.
    juce::PopupMenu::dismissAllActiveMenus();
    // Cleared while the member look-and-feel still exists, since JUCE requires that no component
    // still uses a LookAndFeel when it is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ZelTovinAudioProcessorEditor::resized()
{
    // Split mode raises everything below the view by 36: the view's height drops from 332 to 296,
    // and the strip moves from y 382 to 346, the top of the lower panel.
    const int bottomShift = splitShown ? -36 : 0;

    spreadView.setBounds (8, 42, 724, 332 + bottomShift);

    // Header switches, right-aligned, each as wide as its text plus its switch.
    int right = 724;
    // Laid out leftwards from x 724, each switch w = text width + 60 with a gap of 6: a text 40
    // wide spans 624 to 724, and the next switch ends at 618.
    for (auto* toggle : std::initializer_list<juce::Button*> { &bypassToggle, &splitToggle, &inPhaseToggle, &linearPhaseToggle })
    {
        if (toggle == &inPhaseToggle && splitShown)
            continue;

        const int w = juce::GlyphArrangement::getStringWidthInt (zel::mulishFont (12.5f), toggle->getButtonText()) + 60;
        toggle->setBounds (right - w, 50, w, 26);
        right -= w + 6;
    }

    // These three chain leftwards from the linear-phase switch, so they must come after the loop;
    // paint also places the Output caption 54 left of the slider.
    qualitySwitch.setBounds (linearPhaseToggle.getX() - 56, 53, 52, 20);
    outputLabel.setBounds (qualitySwitch.getX() - 66, 51, 52, 24);
    outputSlider.setBounds (outputLabel.getX() - 96, 53, 90, 20);

    splitStrip.setBounds (6, 382 + bottomShift, 728, 128);
    widthLabel.setBounds (136, 392 + bottomShift, 100, 34);
    widthSlider.setBounds (24, 434 + bottomShift, 212, 20);
    rangeLabel.setBounds (324, 392 + bottomShift, 152, 34);
    rangeFilet.setBounds (264, 434 + bottomShift, 212, 20);

    // The preset bar follows the title that paint() draws from x 14.
    const int t = juce::GlyphArrangement::getStringWidthInt (zel::mulishFont (15.0f, juce::Font::bold), "Tovin");
    // t is the title's width in the font paint uses: with t = 40, prev sits at 70, the box spans
    // 94 to 264, next is at 268 and save at 296.
    prevPresetButton.setBounds (t + 30, 8, 20, 24);
    presetBox.setBounds (t + 54, 8, 170, 24);
    nextPresetButton.setBounds (t + 228, 8, 20, 24);
    savePresetButton.setBounds (t + 256, 8, 56, 24);
    dotsButton.setBounds (702, 6, 28, 28);

    if (shortcutsPanel != nullptr)
        shortcutsPanel->setBounds (0, 0, logicalWidth, logicalHeight);

    glassLookAndFeel.scale = scale;

    // Every child is scaled by the same factor, which is why all bounds above are logical
    // coordinates.
    for (auto* child : getChildren())
        child->setTransform (juce::AffineTransform::scale (scale));
}

void ZelTovinAudioProcessorEditor::updateVisibility()
{
    for (auto* singleBandOnly : std::initializer_list<juce::Component*> { &widthSlider, &widthLabel, &rangeLabel, &rangeFilet, &inPhaseToggle })
        singleBandOnly->setVisible (! splitShown);

    splitStrip.setVisible (splitShown);

    // The height is the same in both modes, so setSize usually does nothing, and resized is called
    // directly to move the controls for the new mode.
    const int height = juce::roundToInt (logicalHeight * scale);
    if (getHeight() != height)
        setSize (juce::roundToInt (logicalWidth * scale), height);

    resized();
    repaint();
}

//==============================================================================
void ZelTovinAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& theme = *glassLookAndFeel.theme;
    // The backdrop covers the whole window over the background colour, with
    // the two panels of the current layout drawn into it (the title above
    // them never overlaps them). The grain texture is built once per display
    // scale; a layout change only copies it and draws the panels again.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The texture is rebuilt only when its width no longer matches the physical width, as after a
    // move to a display with another pixel scale; the panel image is then dropped too.
    if (backdropTexture.getWidth() != juce::roundToInt (logicalWidth * scale * pixelScale))
    {
        backdropTexture = makeBackdrop (theme.background, pixelScale);
        backgroundImage = {};
    }
    // The panels follow resized's layout: in split mode they span 40 to 340 and 346 to 474, and in
    // single band 40 to 376 and 382 to 474.
    if (! backgroundImage.isValid() || backgroundSplit != splitShown)
    {
        backgroundImage = backdropTexture.createCopy();
        backgroundSplit = splitShown;
        juce::Graphics panels (backgroundImage);
        // Scaled by scale × pixel scale, so the panels are drawn in logical coordinates onto the
        // physical-pixel image.
        panels.addTransform (juce::AffineTransform::scale (scale * pixelScale));
        drawPanel (panels, 40.0f, splitShown ? 300.0f : 336.0f);
        drawPanel (panels, splitShown ? 346.0f : 382.0f, splitShown ? 128.0f : 92.0f);
    }
    // The 1 / pixel scale undoes the context's physical scaling, so each image pixel lands on one
    // screen pixel.
    g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (1.0f / pixelScale));

    g.addTransform (juce::AffineTransform::scale (scale));

    g.setColour (juce::Colours::white);
    g.setFont (zel::mulishFont (15.0f, juce::Font::bold));
    g.drawText ("Tovin", 14, 0, 200, 40, juce::Justification::centredLeft, true);

    g.setColour (theme.textDim);
    g.setFont (zel::mulishFont (12.5f));
    g.drawText ("Output", outputSlider.getX() - 54, 50, 48, 26, juce::Justification::centredRight, true);

    if (splitShown)
        return;

    const char* captions[] = { "Width", "Range", "Correlation" };
    for (int i = 0; i < 3; ++i)
        drawCaption (g, i, captions[i]);

    struct ScaleText
    {
        const char* text;
        int x;
        juce::Justification justification;
    };
    // Both scales span 212, like the controls above them: with 30-wide boxes, "630" centres on 370
    // = 264 + 106, and "20k" ends at 476 = 264 + 212.
    const ScaleText scales[] = {
        { "20", 264, juce::Justification::centredLeft },  { "630", 355, juce::Justification::centred },
        { "20k", 446, juce::Justification::centredRight }, { "-1", 504, juce::Justification::centredLeft },
        { "0", 595, juce::Justification::centred },        { "+1", 686, juce::Justification::centredRight },
    };
    g.setColour (theme.textDim);
    g.setFont (zel::mulishFont (10.5f));
    for (const auto& s : scales)
        g.drawText (s.text, s.x, 450, 30, 14, s.justification, true);

    const float v = juce::jlimit (-1.0f, 1.0f, lastCorrelation);
    g.setColour (theme.text);
    g.setFont (zel::mulishFont (26.0f, juce::Font::bold));
    g.drawText (zel::correlationText (v), 616, 392, 100, 34, juce::Justification::centredRight, true);

    g.setColour (zel::palette::track);
    g.fillRoundedRectangle (504.0f, 443.0f, 212.0f, 2.0f, 1.0f);

    const float middle = 610.0f;
    // e maps −1..1 onto 504..716 around the middle at 610: v = 0.5 gives e = 663 and a bar 53 wide
    // from 610, while v = −1 gives a bar 106 wide from 504.
    const float e = v * 212.0f * 0.5f + middle;
    g.setColour (zel::palette::outputAccent);
    g.fillRoundedRectangle (juce::jmin (e, middle), 442.0f, std::abs (e - middle), 4.0f, 1.0f);
}

void ZelTovinAudioProcessorEditor::drawPanel (juce::Graphics& g, float y, float height) const
{
    zel::drawGlassPanel (g, { 6.0f, y, 728.0f, height }, 14.0f, juce::Colour (0xff26262a), 0.62f);
}

void ZelTovinAudioProcessorEditor::drawCaption (juce::Graphics& g, int index, const juce::String& text) const
{
    g.setColour (juce::Colours::white);
    g.setFont (zel::mulishFont (13.0f, juce::Font::bold));
    // Columns sit 240 apart from x 24, so captions 1 and 2 start at 264 and 504, over the range
    // control and the meter.
    g.drawText (text, index * 240 + 24, splitShown ? 356 : 392, 96, 34, juce::Justification::centredLeft, true);
}

juce::Rectangle<int> ZelTovinAudioProcessorEditor::meterArea() const
{
    // The right column of the lower panel, with the panel's own top and height for each mode,
    // scaled to pixels and rounded outward so a repaint covers fractional edges.
    const juce::Rectangle<float> logical { 504.0f, splitShown ? 346.0f : 382.0f, 212.0f, splitShown ? 128.0f : 92.0f };
    return (logical * scale).getSmallestIntegerContainer();
}

juce::String ZelTovinAudioProcessorEditor::formatFrequency (float hz)
{
    return zel::frequencyText (hz);
}

//==============================================================================
void ZelTovinAudioProcessorEditor::refreshReadouts()
{
    auto& state = processorRef.apvts;

    // A label being typed into is left alone, so the refresh does not overwrite the typing.
    if (! widthLabel.isBeingEdited())
        setTextIfChanged (widthLabel, widthSlider.getTextFromValue (widthSlider.getValue()));
    if (! outputLabel.isBeingEdited())
        setTextIfChanged (outputLabel, outputSlider.getTextFromValue (outputSlider.getValue()));

    const float a = state.getRawParameterValue ("range_lo")->load();
    const float b = state.getRawParameterValue ("range_hi")->load();
    // The two ends are sorted, so the readout reads low to high even when range_lo holds the
    // larger value.
    setTextIfChanged (rangeLabel, zel::rangeText (juce::jmin (a, b), juce::jmax (a, b)));
}

void ZelTovinAudioProcessorEditor::timerCallback()
{
    refreshReadouts();

    // The Split switch is polled here rather than watched, so a change shows on the next tick.
    if (splitToggle.getToggleState() != splitShown)
    {
        splitShown = splitToggle.getToggleState();
        updateVisibility();
    }

    float crossoverHz[ZelTovinAudioProcessor::maxActiveCrossovers] {};
    int crossoverIndices[ZelTovinAudioProcessor::maxActiveCrossovers] {};
    const int count = processorRef.getActiveCrossovers (crossoverHz, crossoverIndices);

    // Listening and the selection stay within the sections that exist.
    if (processorRef.listenIndex.load() > count)
        processorRef.listenIndex.exchange (-1);

    // With 3 active crossovers the sections are 0 to 3, so a listen index of 5 was reset to -1
    // just above; outside split mode the strip gets -1 while the processor keeps its index.
    const int listen = splitShown ? processorRef.listenIndex.load() : -1;
    if (listen != splitStrip.listenIndex)
    {
        splitStrip.listenIndex = listen;
        for (int i = 0; i < static_cast<int> (splitStrip.cards.size()); ++i)
            splitStrip.cards[static_cast<size_t> (i)].listenButton.setToggleState (listen == i, juce::dontSendNotification);
    }

    // A negative selection becomes 0, and one past the last section is pulled back: section 5 with
    // 2 crossovers becomes 2.
    selectedSection = selectedSection < 0 ? 0 : juce::jmin (selectedSection, count);
    if (selectedSection != splitStrip.selectedSection)
    {
        splitStrip.selectedSection = selectedSection;
        splitStrip.repaint();
    }

    if (splitShown)
    {
        double requested[ZelTovinAudioProcessor::maxActiveCrossovers] {};
        double spaced[ZelTovinAudioProcessor::maxActiveCrossovers] {};
        std::copy (crossoverHz, crossoverHz + count, requested);
        // The strip gets the frequencies as clampCrossoversForStrip returns them for the current
        // sample rate, not the raw ones.
        clampCrossoversForStrip (requested, count, processorRef.currentSampleRate.load(), spaced);
        splitStrip.setCrossovers (spaced, count);
    }

    pushViewState (crossoverHz, count);

    const float correlation = processorRef.engine.outputCorrelation.load();
    // lastCorrelation moves only when a repaint happens, so a slow drift still repaints once it
    // adds up past 0.004: 0.500 then 0.503 draws nothing, while 0.505 does.
    if (std::abs (correlation - lastCorrelation) > 0.004f)
    {
        lastCorrelation = correlation;
        repaint (meterArea());
    }
}

//==============================================================================
juce::String ZelTovinAudioProcessorEditor::widthParameterId (int section)
{
    // Section ids are 1-based, so section 0 reads its width from sectionWidthId (1); -1 means the
    // single-band width.
    return section < 0 ? juce::String ("width") : params::sectionWidthId (section + 1);
}

double ZelTovinAudioProcessorEditor::widthCap (int section) const
{
    // The cap is in the parameter's plain units: 150 when the section, or the whole signal for -1,
    // is mono compatible, and 170 otherwise.
    return isOn (processorRef.apvts, section < 0 ? juce::String ("mono_compatible") : params::sectionMonoId (section + 1)) ? 150.0 : 170.0;
}

void ZelTovinAudioProcessorEditor::setParameterValue (const juce::String& parameterId, float value)
{
    auto* parameter = processorRef.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const float v = parameter->convertTo0to1 (value);
    // An unchanged value sends nothing, so typing the current value adds no gesture to the host's
    // automation.
    if (juce::exactlyEqual (v, parameter->getValue()))
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (v);
    parameter->endChangeGesture();
}

void ZelTovinAudioProcessorEditor::enforceWidthCap (int section)
{
    auto* parameter = processorRef.apvts.getParameter (widthParameterId (section));
    const auto cap = static_cast<float> (widthCap (section));
    // Only a width above the cap is lowered: 160 with a cap of 150 becomes 150, and 150 or less is
    // left as it is.
    if (parameter->convertFrom0to1 (parameter->getValue()) <= cap)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (cap));
    parameter->endChangeGesture();
}

void ZelTovinAudioProcessorEditor::selectSection (int section)
{
    // Only stored here; the next timerCallback clamps it to the sections that exist and passes it
    // to the strip.
    selectedSection = section;
}

void ZelTovinAudioProcessorEditor::toggleListen (int section)
{
    const int current = processorRef.listenIndex.load();
    // Choosing the section already listened to turns listening off (-1); any other section takes
    // over.
    processorRef.listenIndex.exchange (current == section ? -1 : section);
}

//==============================================================================
void ZelTovinAudioProcessorEditor::widthLabelEdited()
{
    // A typed width is held at the current cap: 200 with mono compatibility on sends 150.
    applyTypedValue (widthLabel, widthSlider, "width", widthCap (-1));
}

void ZelTovinAudioProcessorEditor::outputLabelEdited()
{
    // An infinite cap lets jmin pass any typed gain through unchanged.
    applyTypedValue (outputLabel, outputSlider, "output_gain", std::numeric_limits<double>::infinity());
}

void ZelTovinAudioProcessorEditor::applyTypedValue (const juce::Label& label, juce::Slider& slider, const juce::String& parameterId,
                                                    double cap)
{
    // A text the parameter does not read as one number gives its current
    // value back, so nothing is sent.
    setParameterValue (parameterId, static_cast<float> (juce::jmin (cap, slider.getValueFromText (label.getText()))));

    // Show the value the parameter holds now, also when the text was ignored
    // or clamped to what it already was.
    refreshReadouts();
}

void ZelTovinAudioProcessorEditor::updateQualitySwitchActive()
{
    if (linearPhaseToggle.getToggleState() == qualitySwitch.active)
        return;

    qualitySwitch.active = linearPhaseToggle.getToggleState();
    qualitySwitch.repaint();
}

//==============================================================================
void ZelTovinAudioProcessorEditor::showShortcuts()
{
    if (shortcutsPanel != nullptr)
        return;

    shortcutsPanel = std::make_unique<ShortcutsPanel>();
    shortcutsPanel->setWantsKeyboardFocus (true);
    // Taken before the panel is added, so it shows the editor alone.
    shortcutsPanel->backdrop = zel::blurredBackdrop (*this);
    // Closing goes through the message queue because closeShortcuts destroys the panel that owns
    // this callback; the SafePointer skips the call if the editor is gone by then.
    shortcutsPanel->onClose = [safeThis = SafePointer<ZelTovinAudioProcessorEditor> (this)]
    {
        juce::MessageManager::callAsync ([safeThis]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->closeShortcuts();
                                         });
    };

    addAndMakeVisible (*shortcutsPanel);
    resized();
    // Focus is taken only when the panel is actually on screen.
    if (shortcutsPanel->isShowing())
        shortcutsPanel->grabKeyboardFocus();
}

void ZelTovinAudioProcessorEditor::closeShortcuts()
{
    if (shortcutsPanel == nullptr)
        return;

    // Removed before it is destroyed; the whole editor then repaints to clear the area the panel
    // covered.
    removeChildComponent (shortcutsPanel.get());
    shortcutsPanel.reset();
    repaint();
}
