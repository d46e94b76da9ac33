// Writes a PNG of the editor window for a person to look at:
//   tovin_editor_snapshot [output.png] [split]
// With "split" the parameters are switched to split mode first.
#include "editor/Editor.h"
#include "engine/Processor.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "editor.png");
    const bool split = argc > 2 && juce::String (argv[2]) == "split";

    ZelTovinAudioProcessor processor;
    if (split)
    {
        auto* parameter = processor.apvts.getParameter ("split");
        parameter->setValueNotifyingHost (1.0f);
    }

    ZelTovinAudioProcessorEditor editor (processor);
    editor.timerCallback(); // takes up the split mode set above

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
