#pragma once

#include "editor/controls/CappedSlider.h"
#include "editor/controls/ChevronButton.h"
#include "editor/controls/DotsButton.h"
#include "editor/controls/GlassMenuLnf.h"
#include "editor/controls/UserToggle.h"
#include "editor/views/RangeFilet.h"
#include "editor/views/ShortcutsPanel.h"
#include "editor/views/SplitStrip.h"
#include "editor/views/SpreadView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ZelTovinAudioProcessor;

// The plug-in's window: 888 x 576, not resizable, showing a 740 x 480 logical
// grid at scale 1.2. It owns every control by value, binds them to the
// parameters, lays them out for the single-band or the split mode, and feeds
// the views from its 30 Hz timer. It reaches the processor only through
// processorRef.
class ZelTovinAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer
{
public:
    static constexpr int logicalWidth = 740;
    static constexpr int logicalHeight = 480;
    static constexpr float scale = 1.2f;

    // The compact "Low" / "High" label in the header that opens the
    // linear-phase quality menu. It never changes its choice itself: the
    // picked value comes back through the parameter.
    class QualitySwitch : public juce::Component
    {
    public:
        QualitySwitch() = default;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        int choice = 0;      // 0 "Low latency", 1 "High"
        bool active = false; // the Linear phase switch; drawn faded while off
        bool hovered = false;
        std::function<void (int)> onChange;
        std::function<juce::PopupMenu::Options (juce::Component*)> getMenuOptions;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QualitySwitch)
    };

    explicit ZelTovinAudioProcessorEditor (ZelTovinAudioProcessor& processor);
    ~ZelTovinAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // One 30 Hz refresh: readouts, the layout mode, listening, selection, the
    // section cards, the mid samples and the correlation meter.
    void timerCallback() override;

    // Shows the controls of the current mode and lays them out again.
    void updateVisibility();

    // Section -1 stands for the global width throughout.
    static juce::String widthParameterId (int section);
    // 150 degrees while the governing In phase switch is on, else 170.
    double widthCap (int section) const;
    // Sets a parameter by plain value as one complete change gesture; sends
    // nothing when the normalised value is unchanged.
    void setParameterValue (const juce::String& parameterId, float value);
    // After a user click on an In phase switch: lowers a width above the new cap.
    void enforceWidthCap (int section);
    void selectSection (int section);
    void toggleListen (int section);

    // The preset bar (editor/Presets.cpp).
    void refreshPresetList();
    void presetSelected();
    void loadFactoryPreset (int index);
    void selectPreviousPreset();
    void selectNextPreset();
    void showSaveDialog();
    void saveDialogFinished (int result);
    juce::PopupMenu createSettingsMenu();
    void showSettingsMenu();
    void settingsMenuChosen (int result);

    // Opens the shortcuts overlay unless it is open; it asks to be closed
    // through a posted call to closeShortcuts.
    void showShortcuts();
    void closeShortcuts();

    // The range readout's short frequency text: 20, 1.5k, 20k.
    static juce::String formatFrequency (float hz);

    // Members in construction order; attachments go before the controls they
    // drive and the look-and-feel after every component that uses it.
    QualitySwitch qualitySwitch;
    std::unique_ptr<juce::ParameterAttachment> qualityAttachment;
    ZelTovinAudioProcessor& processorRef;
    GlassMenuLnf glassLookAndFeel;
    // The backdrop's grain texture over the background colour, in physical
    // pixels at the display scale it was built for; built on the first paint.
    juce::Image backdropTexture;
    juce::Image backgroundImage; // backdropTexture with the panels of the current layout
    bool backgroundSplit = false; // the layout whose panels backgroundImage holds
    SpreadView spreadView;
    zel::CappedSlider widthSlider;
    juce::Label widthLabel;
    juce::Label rangeLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> widthAttachment;
    RangeFilet rangeFilet;
    juce::Slider outputSlider;
    juce::Label outputLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    zel::UserToggle inPhaseToggle { "In phase" };
    juce::ToggleButton splitToggle { "Split" };
    juce::ToggleButton bypassToggle { "Bypass" };
    juce::ToggleButton linearPhaseToggle { "Linear phase" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> inPhaseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> splitAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> linearPhaseAttachment;
    SplitStrip splitStrip;
    bool splitShown = false;
    int selectedSection = 0;
    DotsButton dotsButton;
    juce::ComboBox presetBox;
    ChevronButton prevPresetButton { 0 };
    ChevronButton nextPresetButton { 1 };
    juce::TextButton savePresetButton { "Save" };
    std::vector<juce::File> userPresetFiles; // item id k is element k - 1
    std::unique_ptr<juce::AlertWindow> saveDialog; // while the save dialog is open
    std::unique_ptr<ShortcutsPanel> shortcutsPanel;
    float lastCorrelation = 1.0f;
    // The newest samples of the processor's mid ring, refilled every tick.
    std::array<float, 16384> scopeSamples {};

    // Section and crossover editing (EditorEditing.cpp). k is a crossover
    // position in ascending frequency, s a section from 0 (-1: the global
    // width), hz a frequency in Hz. Every edit is a complete change gesture per
    // parameter, except the drags, which hold one gesture from press to release.
    juce::RangedAudioParameter* getCrossoverParameter (int k) const;
    void copySectionParameters (int from, int to);
    void addCrossoverAt (float hz);
    void addSection();
    void removeCrossover (int k);
    void deleteSection (int s);
    void moveCrossover (int k, float hz);
    void beginCrossoverDrag (int k);
    void endCrossoverDrag (int k);
    void beginWidthDrag (int s);
    void applyWidthDrag (int s, float deltaDegrees);
    void endWidthDrag (int s);
    void addCrossoverFromView (float hz);
    juce::PopupMenu sectionMenu (int s);
    void showSectionMenu (int s);
    // The engine network's spacing of n crossover frequencies at sample rate fs.
    static void clampCrossoversForStrip (const double* frequencies, int n, double fs, double* out);
    // Wires the frequency view's hooks and the strip's add button to the operations above.
    void wireEditingHooks();
    // The timer's share for the frequency view: state, curve, spectrum,
    // correlation; the active crossovers as the tick read them.
    void pushViewState (const float* crossoverHz, int count);

    float dragStartWidth = 0.0f; // degrees, when the width drag began
    // The crossover being dragged, fixed at the drag's start, so that the drag
    // moves and ends on it even when the layout changes meanwhile.
    juce::RangedAudioParameter* draggedCrossoverParameter = nullptr;

private:
    // A horizontal bar slider without a text box, made visible.
    void showBarSlider (juce::Slider& slider, juce::Colour track);

    // The width, output and range texts, left alone while being edited.
    void refreshReadouts();

    // Typed entry in the readouts. The value goes to the parameter as one
    // complete gesture; a text without any digit is ignored (the next tick
    // puts the current value back).
    void widthLabelEdited();
    void outputLabelEdited();
    void applyTypedValue (const juce::Label&, juce::Slider&, const juce::String& parameterId, double cap);
    void updateQualitySwitchActive();

    void drawPanel (juce::Graphics&, float y, float height) const;
    void drawCaption (juce::Graphics&, int index, const juce::String& text) const;
    juce::Rectangle<int> meterArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelTovinAudioProcessorEditor)
};
