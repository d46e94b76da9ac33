#include "editor/Editor.h"

#include "engine/Processor.h"

ZelTovinAudioProcessorEditor::ZelTovinAudioProcessorEditor (ZelTovinAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p)
{
    setResizable (false, false);
    setSize (juce::roundToInt (logicalWidth * scale), juce::roundToInt (logicalHeight * scale));
}

ZelTovinAudioProcessorEditor::~ZelTovinAudioProcessorEditor() = default;

void ZelTovinAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
