#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZelTovinAudioProcessor;

// The plug-in's window: 888 x 576, showing a 740 x 480 logical grid at 1.2.
class ZelTovinAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int logicalWidth = 740;
    static constexpr int logicalHeight = 480;
    static constexpr float scale = 1.2f;

    explicit ZelTovinAudioProcessorEditor (ZelTovinAudioProcessor& processor);
    ~ZelTovinAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

    ZelTovinAudioProcessor& processorRef;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelTovinAudioProcessorEditor)
};
