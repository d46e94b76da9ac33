#include "engine/Processor.h"

// Called by the format wrappers; the wrapper owns and deletes the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZelTovinAudioProcessor();
}
