#pragma once

#include "editor/controls/CappedSlider.h"
#include "editor/controls/LookAndFeel.h"
#include "editor/controls/UserToggle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// The row of section cards shown in split mode: per section an On switch, a
// Listen button, a width slider and an In phase switch, bound to the section
// parameters; a round button after the last card adds a section. Clicks that
// need the editor's logic leave through the hooks.
class SplitStrip : public juce::Component
{
public:
    // The look-and-feel of the cards: the main one with a smaller switch.
    class CompactLnf : public zel::LookAndFeel
    {
    public:
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool hovered, bool down) override;
    };

    class ListenButton : public juce::Button
    {
    public:
        ListenButton();
        void paintButton (juce::Graphics&, bool hovered, bool pressed) override;
        juce::Colour accentColour;
    };

    class AddButton : public juce::Button
    {
    public:
        AddButton();
        void paintButton (juce::Graphics&, bool hovered, bool pressed) override;
        juce::Colour accentColour;
    };

    struct SectionCard
    {
        juce::ToggleButton onButton { "On" };
        zel::UserToggle inPhaseToggle { "In phase" };
        ListenButton listenButton;
        zel::CappedSlider widthSlider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> inPhaseAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> widthAttachment;
        juce::String rangeText; // "200 › 1.2k"
        juce::String widthText; // "90°"
        bool sectionOn = true;  // the On switch as setCrossovers last saw it
    };

    SplitStrip (juce::AudioProcessorValueTreeState& state, juce::Colour accent);
    ~SplitStrip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The timer's refresh: the spaced active crossover frequencies (Hz,
    // ascending) and their count, limited to 0..7. Updates the card count,
    // the range and width texts and the fading of sections that are off;
    // repaints only when something changed.
    void setCrossovers (const double* hz, int count);

    // The round background of the add and Listen buttons.
    static void drawRoundButtonBackground (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered);

    std::function<void (int section)> onSelectSection;
    std::function<void (int section)> onListen;
    std::function<void()> onAddSection;
    std::function<double (int section)> widthCapFor;
    std::function<void (int section)> onInPhaseClicked;

    int numCrossovers = 0; // cards 0..numCrossovers are shown
    int selectedSection = -1;
    int listenIndex = -1;
    juce::Colour accentColour;

    CompactLnf compactLnf;
    std::array<SectionCard, 8> cards;
    AddButton addButton;

private:
    int cardWidth() const;
    int cardX (int card) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitStrip)
};
