// Writes a PNG of the whole editor window for a person to look at, with a
// generated stereo signal played through the processor first so that the
// spectrum and the correlation meter show it:
//   tovin_editor_snapshot [output.png] [split]
// Without "split": the single-band face. With "split": split mode with three
// crossovers, section 3 selected and listened to, section 4 switched off.
#include "editor/Editor.h"
#include "engine/Processor.h"
#include "tools/host/TestSignal.h"

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void set (ZelTovinAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Two seconds of the test signal in blocks, as a host plays it: the meters
// settle and the mid ring fills.
void play (ZelTovinAudioProcessor& processor)
{
    auto signal = host::makeTestSignal (sampleRate, 2.0);
    juce::MidiBuffer midi;
    for (int start = 0; start + blockSize <= signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, blockSize);
        processor.processBlock (block, midi);
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "editor.png");
    const bool split = argc > 2 && juce::String (argv[2]) == "split";

    ZelTovinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    set (processor, "width", 120.0f);

    if (split)
    {
        set (processor, "split", 1.0f);
        set (processor, "xover1", 150.0f);
        set (processor, "xover2", 900.0f);
        set (processor, "xover2_on", 1.0f);
        set (processor, "xover3", 5000.0f);
        set (processor, "xover3_on", 1.0f);
        set (processor, "s1_width", 40.0f);
        set (processor, "s2_width", 110.0f);
        set (processor, "s3_width", 160.0f);
        set (processor, "s3_mono", 0.0f);
        set (processor, "s4_on", 0.0f);
    }

    ZelTovinAudioProcessorEditor editor (processor);
    if (split)
    {
        editor.selectSection (2);
        editor.toggleListen (2);
    }

    play (processor);
    editor.timerCallback(); // takes up the mode, the meters and the spectrum

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
