#include "host/PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The VST3 SDK's interfaces trip the project's warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cmath>
#include <limits>

namespace host
{
namespace
{
// JUCE's VST3 hosting keeps the component's chunk, base64-encoded, in this
// element of the XML it stores as the host's state.
constexpr auto hostStateTag = "VST3PluginState";
constexpr auto componentStateTag = "IComponent";

// Fixed seed: block sizes are the same on every run.
constexpr juce::int64 blockSizeSeed = 0x51ce;
} // namespace

PluginHost::PluginHost (std::unique_ptr<juce::AudioPluginInstance> loaded, const juce::PluginDescription& desc)
    : instance (std::move (loaded)), pluginDescription (desc)
{
}

std::unique_ptr<PluginHost> PluginHost::load (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no such plug-in: " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in in " + bundle.getFullPathName();
        return {};
    }

    auto loaded = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
    if (loaded == nullptr)
    {
        error = "cannot load " + bundle.getFullPathName() + (error.isEmpty() ? juce::String() : ": " + error);
        return {};
    }

    return std::unique_ptr<PluginHost> (new PluginHost (std::move (loaded), *found.getFirst()));
}

juce::AudioProcessorParameter* PluginHost::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024).equalsIgnoreCase (name))
            return parameter;

    return nullptr;
}

std::vector<PluginHost::ParameterText> PluginHost::listParameters() const
{
    std::vector<ParameterText> list;
    for (auto* parameter : instance->getParameters())
        list.push_back ({ parameter->getName (1024), parameter->getCurrentValueAsText() });
    return list;
}

juce::Result PluginHost::setParameter (const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        return juce::Result::fail ("expected Name=Text, got \"" + assignment + "\"");

    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = findParameter (name);
    if (parameter == nullptr)
        return juce::Result::fail ("no parameter named \"" + name + "\"");

    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return juce::Result::ok();
}

void PluginHost::resetParameters()
{
    for (auto* parameter : instance->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

bool PluginHost::setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    instance->releaseResources();

    if (instance->getBusCount (true) == 0 || instance->getBusCount (false) == 0)
        return false;

    auto layout = instance->getBusesLayout();
    layout.getChannelSet (true, 0) = input;
    layout.getChannelSet (false, 0) = output;
    return instance->setBusesLayout (layout);
}

void PluginHost::prepare (double sampleRate, int newBlockSize)
{
    blockSize = newBlockSize;
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
}

juce::AudioBuffer<float> PluginHost::renderBlocks (const juce::AudioBuffer<float>& input, int numSamples, bool varyBlockSize)
{
    const int numIns = instance->getTotalNumInputChannels();
    const int numOuts = instance->getTotalNumOutputChannels();
    const int numFed = juce::jmin (numIns, input.getNumChannels());

    juce::AudioBuffer<float> block (juce::jmax (numIns, numOuts), blockSize);
    juce::AudioBuffer<float> output (numOuts, numSamples);
    juce::MidiBuffer midi;
    juce::Random sizes (blockSizeSeed);

    for (int pos = 0; pos < numSamples;)
    {
        const int n = juce::jmin (numSamples - pos, varyBlockSize ? 1 + sizes.nextInt (blockSize) : blockSize);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();

        // Past the input's end (latency compensation) the plug-in gets silence.
        const int available = juce::jlimit (0, n, input.getNumSamples() - pos);
        for (int ch = 0; ch < numFed && available > 0; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, available);

        instance->processBlock (block, midi);

        for (int ch = 0; ch < numOuts; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);

        pos += n;
    }

    return output;
}

juce::AudioBuffer<float> PluginHost::render (const juce::AudioBuffer<float>& input, bool varyBlockSize)
{
    return renderBlocks (input, input.getNumSamples(), varyBlockSize);
}

juce::AudioBuffer<float> PluginHost::renderCompensated (const juce::AudioBuffer<float>& input, bool varyBlockSize)
{
    const int delay = latency();
    const auto delayed = renderBlocks (input, input.getNumSamples() + delay, varyBlockSize);

    juce::AudioBuffer<float> output (delayed.getNumChannels(), input.getNumSamples());
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.copyFrom (ch, 0, delayed, ch, delay, output.getNumSamples());
    return output;
}

void PluginHost::renderSilentBlock()
{
    renderBlocks ({}, blockSize, false);
}

bool PluginHost::pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

int PluginHost::latency() const
{
    return instance->getLatencySamples();
}

int PluginHost::pluginLatency() const
{
    struct Query final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            const Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor (client.getIComponentPtr());
            if (processor != nullptr)
                result = (int) processor->getLatencySamples();
        }

        int result = 0;
    } query;

    instance->getExtensions (query);
    return query.result;
}

int PluginHost::settle (int timeoutMs)
{
    renderSilentBlock();
    prepare (instance->getSampleRate(), blockSize);
    pumpMessagesUntil ([this] { return latency() == pluginLatency(); }, timeoutMs);
    return latency();
}

juce::MemoryBlock PluginHost::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginHost::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock PluginHost::pluginChunk()
{
    const auto state = saveState();
    juce::MemoryBlock chunk;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* component = xml->getChildByName (componentStateTag))
            chunk.fromBase64Encoding (component->getAllSubText());

    return chunk;
}

void PluginHost::restorePluginChunk (const juce::MemoryBlock& chunk)
{
    juce::XmlElement state (hostStateTag);
    state.createNewChildElement (componentStateTag)->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    restoreState (wrapped);
}

double correlation (const juce::AudioBuffer<float>& buffer)
{
    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
    double lr = 0.0, ll = 0.0, rr = 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        lr += (double) left[i] * right[i];
        ll += (double) left[i] * left[i];
        rr += (double) right[i] * right[i];
    }

    const double denominator = std::sqrt (ll * rr);
    return denominator > 0.0 ? lr / denominator : 1.0;
}

juce::Result readWav (const juce::File& file, Audio& audio)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return juce::Result::fail ("cannot open " + file.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.get(), false));
    if (reader == nullptr)
        return juce::Result::fail (file.getFullPathName() + " is not a WAV file");
    stream.release(); // the reader owns it now

    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return juce::Result::fail (file.getFullPathName() + " is too long");

    const int length = (int) reader->lengthInSamples;
    audio.samples.setSize ((int) reader->numChannels, length);
    audio.sampleRate = reader->sampleRate;

    if (! reader->read (&audio.samples, 0, length, 0, true, true))
        return juce::Result::fail ("cannot read the samples of " + file.getFullPathName());

    return juce::Result::ok();
}

juce::Result writeWav (const juce::File& file, const Audio& audio)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    // FileOutputStream appends: start the file afresh.
    stream->setPosition (0);
    stream->truncate();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), audio.sampleRate, (unsigned int) audio.samples.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write WAV at " + juce::String (audio.sampleRate) + " Hz");
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
        return juce::Result::fail ("cannot write the samples of " + file.getFullPathName());

    return juce::Result::ok();
}
} // namespace host
