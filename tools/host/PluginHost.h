#pragma once

#include "host/TestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// A small VST3 host on JUCE's own hosting: loads a bundle, sets parameters by
// name and text, renders buffers in blocks, follows the reported latency and
// saves and restores state. Everything here runs on the message thread, as a
// host's message thread would.
namespace host
{
class PluginHost
{
public:
    // Loads the first audio effect class of a .vst3 bundle; null (with the
    // reason in error) when the bundle cannot be loaded.
    static std::unique_ptr<PluginHost> load (const juce::File& bundle, juce::String& error);

    juce::AudioPluginInstance& plugin() { return *instance; }
    const juce::PluginDescription& description() const { return pluginDescription; }

    // The parameter whose host-visible name matches, ignoring case; null if none.
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    struct ParameterText
    {
        juce::String name;
        juce::String text;
    };
    std::vector<ParameterText> listParameters() const;

    // "Name=Text": finds the parameter by name and sets it from the text.
    // A switch or a choice takes the name of one of its values (any case);
    // any other parameter a text that the plug-in reads as one number.
    // Fails, naming the parameter and the texts it takes, for any other text,
    // and leaves the parameter as it was. Takes effect in the next rendered
    // block.
    juce::Result setParameter (const juce::String& assignment);

    // Every parameter back to its default value.
    void resetParameters();

    // Releases the plug-in and asks for a main-bus layout; false when the
    // plug-in refuses it. Call prepare afterwards.
    bool setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    // Releases and prepares again, so that each call reaches the plug-in.
    void prepare (double sampleRate, int blockSize);

    // Runs numSamples samples through the plug-in in blocks of the prepared
    // size, or, with varyBlockSize, of a pseudo-random size between 1 and
    // that size that changes every block. fill gets each block cleared, as
    // long as the block, with the plug-in's input channels first, and the
    // block's position; take gets the same block after processing, the
    // plug-in's outputs in its first channels.
    using Fill = std::function<void (juce::AudioBuffer<float>& block, juce::int64 position)>;
    using Take = std::function<void (const juce::AudioBuffer<float>& block, juce::int64 position)>;
    void stream (juce::int64 numSamples, bool varyBlockSize, const Fill& fill, const Take& take);

    // Renders the input through the plug-in in blocks of the prepared size,
    // or, with varyBlockSize, of a pseudo-random size between 1 and that size
    // that changes every block. The input's first channels feed the plug-in's
    // inputs; the result holds the plug-in's outputs, as long as the input.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, bool varyBlockSize = false);

    // As render, with the reported latency taken out: the plug-in also renders
    // latency samples of silence and the first latency output samples are
    // dropped, so the output lines up with the input.
    juce::AudioBuffer<float> renderCompensated (const juce::AudioBuffer<float>& input, bool varyBlockSize = false);

    // One block of silence, so that the prepared plug-in takes in pending
    // parameter changes.
    void renderSilentBlock();

    // Runs the message loop until done returns true or timeoutMs has passed;
    // returns done's last answer. Latency changes reach the host this way.
    static bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs);

    // The latency the plug-in last reported to the host, in samples.
    int latency() const;

    // What the plug-in's audio processor reports right now, asked directly.
    int pluginLatency() const;

    // Lets the plug-in start afresh from the parameters set so far: one silent
    // block hands them to it, a new preparation makes it derive its state and
    // latency from them (no ramps from the old values), and the message loop
    // carries its latency report to the host (for at most timeoutMs). Returns
    // the latency. Needs no knowledge of which parameters move the latency.
    // Call after prepare.
    int settle (int timeoutMs);

    // The host's whole state for the plug-in, and back.
    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    // The plug-in's own state chunk (what its component writes), and a way to
    // hand it any chunk at all, wrapped the way the host wraps its state.
    juce::MemoryBlock pluginChunk();
    void restorePluginChunk (const juce::MemoryBlock& chunk);

private:
    PluginHost (std::unique_ptr<juce::AudioPluginInstance> loaded, const juce::PluginDescription& desc);

    juce::AudioBuffer<float> renderBlocks (const juce::AudioBuffer<float>& input, int numSamples, bool varyBlockSize);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription pluginDescription;
    int blockSize = 512;
};

// Left/right correlation of a signal taken in pieces: sum LR / sqrt (sum LL
// x sum RR) of the first two channels. A silent channel gives 1; a
// one-channel signal correlates with itself.
class Correlation
{
public:
    void add (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    double value() const;

private:
    double lr = 0.0, ll = 0.0, rr = 0.0;
};

// The correlation of a whole buffer.
double correlation (const juce::AudioBuffer<float>& buffer);
} // namespace host
