// One frame of the editor: a 30 Hz timer tick followed by a paint of the whole
// window into an image, in split mode with seven crossovers, a section
// listened to, and audio playing between frames so that the spectrum, the
// meters and the readouts have new data on every tick. Goal: at most 4 ms per
// frame on one core, an eighth of the 33 ms between ticks.
#include "editor/Editor.h"
#include "engine/Processor.h"
#include "tools/host/TestSignal.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerFrame = 3; // 1536 samples, about one frame at 30 Hz

void set (ZelTovinAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void splitSevenWays (ZelTovinAudioProcessor& processor)
{
    set (processor, "split", 1.0f);
    for (int n = 1; n <= 7; ++n)
        set (processor, "xover" + juce::String (n) + "_on", 1.0f);
    set (processor, "s3_on", 0.0f);
    set (processor, "s5_mono", 0.0f);
}

void EditorFrame (benchmark::State& state)
{
    ZelTovinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    splitSevenWays (processor);

    ZelTovinAudioProcessorEditor editor (processor);
    editor.selectSection (4);
    editor.toggleListen (4);

    auto signal = host::makeTestSignal (sampleRate, 4.0);
    const int blocksInSignal = signal.getNumSamples() / blockSize;
    int nextBlock = 0;
    juce::MidiBuffer midi;
    const auto playOneFrame = [&]
    {
        for (int b = 0; b < blocksPerFrame; ++b, nextBlock = (nextBlock + 1) % blocksInSignal)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, nextBlock * blockSize, blockSize);
            processor.processBlock (block, midi);
        }
    };

    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (int warmUp = 0; warmUp < 30; ++warmUp)
    {
        playOneFrame();
        editor.timerCallback();
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        playOneFrame();
        state.ResumeTiming();

        editor.timerCallback();
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
    }
}
BENCHMARK (EditorFrame)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
