// One frame of the editor: a 30 Hz timer tick followed by a paint of the whole
// window into an image, in split mode with seven crossovers, a section
// listened to, and audio playing between frames so that the spectrum, the
// meters and the readouts have new data on every tick. Goal: at most 4 ms per
// frame on one core, an eighth of the 33 ms between ticks. A second row times
// the frame in which the Split switch changes.
#include "editor/Editor.h"
#include "engine/Processor.h"
#include "tools/host/TestSignal.h"

#include <benchmark/benchmark.h>

#include <memory>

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

// The editor in split mode with audio playing, warmed up by 30 frames.
struct PlayingEditor
{
    PlayingEditor()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        splitSevenWays (processor);
        editor = std::make_unique<ZelTovinAudioProcessorEditor> (processor);
        editor->selectSection (4);
        editor->toggleListen (4);
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        for (int warmUp = 0; warmUp < 30; ++warmUp)
        {
            playOneFrame();
            frame();
        }
    }

    void playOneFrame()
    {
        const int blocksInSignal = signal.getNumSamples() / blockSize;
        for (int b = 0; b < blocksPerFrame; ++b, nextBlock = (nextBlock + 1) % blocksInSignal)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, nextBlock * blockSize, blockSize);
            processor.processBlock (block, midi);
        }
    }

    // One tick and a paint of the whole window.
    void frame()
    {
        editor->timerCallback();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    ZelTovinAudioProcessor processor;
    std::unique_ptr<ZelTovinAudioProcessorEditor> editor;
    juce::AudioBuffer<float> signal = host::makeTestSignal (sampleRate, 4.0);
    int nextBlock = 0;
    juce::MidiBuffer midi;
    juce::Image image;
};

void EditorFrame (benchmark::State& state)
{
    PlayingEditor e;
    for (auto _ : state)
    {
        state.PauseTiming();
        e.playOneFrame();
        state.ResumeTiming();

        e.frame();
    }
}
BENCHMARK (EditorFrame)->Unit (benchmark::kMillisecond);

// The frame in which the Split switch changes: the layout and the backdrop's
// panels are redone, the grain is not.
void EditorLayoutSwitchFrame (benchmark::State& state)
{
    PlayingEditor e;
    bool split = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        e.playOneFrame();
        split = ! split;
        set (e.processor, "split", split ? 1.0f : 0.0f);
        state.ResumeTiming();

        e.frame();
    }
}
BENCHMARK (EditorLayoutSwitchFrame)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
