/*
 * Loads one VST3 plug-in through JUCE's hosting, sets its parameters by name and text, and drives
 * it block by block. stream is the loop everything else goes through: it reuses one buffer, clears
 * it, lets a fill callback write the input, runs processBlock in place, then hands the result to a
 * take callback; renderBlocks, render, renderCompensated and renderSilentBlock are built on it.
 * blockSize is set by prepare and read by stream, so prepare must run before any render. The state
 * helpers wrap and unwrap the component's chunk in the XML JUCE stores, and Correlation sums
 * products across blocks.
 */
#include "host/PluginHost.h"

// The VST3 SDK's interfaces trip the project's warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cmath>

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

// Returns null with error filled in on each failure. Only the first description found in the
// bundle is used. The 48000 Hz and 512 passed here only create the instance; prepare sets the rate
// and block size a render uses.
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

    // createInstanceFromDescription writes its own reason into error, which the message below
    // keeps after the bundle's path.
    auto loaded = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
    if (loaded == nullptr)
    {
        error = "cannot load " + bundle.getFullPathName() + (error.isEmpty() ? juce::String() : ": " + error);
        return {};
    }

    return std::unique_ptr<PluginHost> (new PluginHost (std::move (loaded), *found.getFirst()));
}

// Names are compared ignoring case and the first match wins, so two parameters with the same name
// leave the second unreachable.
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
        return juce::Result::fail ("no parameter named \"" + name + "\" (--list shows them)");

    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto refused = [&] (const juce::String& accepted) {
        return juce::Result::fail (parameter->getName (1024) + " takes " + accepted + ", not \"" + text + "\"");
    };

    // A switch or choice with N steps has normalised values i/(N-1). For three steps the texts are
    // read at 0, 0.5 and 1; matching ignores case, so "on" picks "On" at index 1 of Off/On and
    // sets 1/1 = 1.
    if (parameter->isDiscrete() && parameter->getNumSteps() >= 2)
    {
        const int last = parameter->getNumSteps() - 1;
        juce::StringArray names;
        for (int i = 0; i <= last; ++i)
            names.add (parameter->getText ((float) i / (float) last, 1024));

        const int index = names.indexOf (text, true);
        if (index < 0)
            return refused ("\"" + names.joinIntoString ("\" or \"") + "\"");
        parameter->setValueNotifyingHost ((float) index / (float) last);
        return juce::Result::ok();
    }

    // The plug-in reads a text that is not one number as the parameter's
    // current value. Read with the parameter at either end of its range, a
    // text it takes gives the same value both times.
    const float before = parameter->getValue();
    const auto readAt = [parameter, &text] (float current)
    {
        parameter->setValueNotifyingHost (current);
        return parameter->getValueForText (text);
    };
    // A number such as "120" reads to the same normalised value at both ends, while a text the
    // plug-in cannot parse follows the current value and gives two different results. The
    // comparison is exact, and on refusal the value from before is put back.
    const float value = readAt (0.0f);
    if (value != readAt (1.0f))
    {
        parameter->setValueNotifyingHost (before);
        return refused ("a number, from " + parameter->getText (0.0f, 1024) + " to " + parameter->getText (1.0f, 1024));
    }

    parameter->setValueNotifyingHost (value);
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

    // releaseResources comes first so the layout is changed on a stopped instance; a plug-in
    // without an input or an output bus is refused outright.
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

void PluginHost::stream (juce::int64 numSamples, bool varyBlockSize, const Fill& fill, const Take& take)
{
    // processBlock works in place, so the buffer needs as many channels as the wider of the two
    // sides: fill writes the input channels, take reads the output ones.
    const int numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    juce::Random sizes (blockSizeSeed);

    for (juce::int64 pos = 0; pos < numSamples;)
    {
        // nextInt (blockSize) gives 0 to blockSize - 1, so varied blocks run from 1 to blockSize.
        // The last block is trimmed: 1000 samples at 512 go as 512 and then 488.
        const int n = (int) juce::jmin (numSamples - pos, (juce::int64) (varyBlockSize ? 1 + sizes.nextInt (blockSize) : blockSize));
        // Since n never exceeds blockSize, avoidReallocating keeps the first allocation; clearing
        // makes every channel the fill leaves alone silent.
        block.setSize (numChannels, n, false, false, true);
        block.clear();
        fill (block, pos);
        instance->processBlock (block, midi);
        take (block, pos);
        pos += n;
    }
}

// numSamples may run past the input's end; only as many channels as both the plug-in and the input
// have are fed, and the rest stay silent.
juce::AudioBuffer<float> PluginHost::renderBlocks (const juce::AudioBuffer<float>& input, int numSamples, bool varyBlockSize)
{
    const int numFed = juce::jmin (instance->getTotalNumInputChannels(), input.getNumChannels());
    juce::AudioBuffer<float> output (instance->getTotalNumOutputChannels(), numSamples);

    stream (
        numSamples, varyBlockSize,
        [&] (juce::AudioBuffer<float>& block, juce::int64 pos) {
            // Past the input's end (latency compensation) the plug-in gets silence.
            const int available = juce::jlimit (0, block.getNumSamples(), input.getNumSamples() - (int) pos);
            for (int ch = 0; ch < numFed && available > 0; ++ch)
                block.copyFrom (ch, 0, input, ch, (int) pos, available);
        },
        [&] (const juce::AudioBuffer<float>& block, juce::int64 pos) {
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                output.copyFrom (ch, (int) pos, block, ch, 0, block.getNumSamples());
        });

    return output;
}

juce::AudioBuffer<float> PluginHost::render (const juce::AudioBuffer<float>& input, bool varyBlockSize)
{
    return renderBlocks (input, input.getNumSamples(), varyBlockSize);
}

juce::AudioBuffer<float> PluginHost::renderCompensated (const juce::AudioBuffer<float>& input, bool varyBlockSize)
{
    // Renders latency frames more than the input and drops the first latency frames: with a
    // latency of 64 and 1000 input frames, 1064 are rendered and frames 64 to 1063 are kept.
    const int delay = latency();
    const auto delayed = renderBlocks (input, input.getNumSamples() + delay, varyBlockSize);

    juce::AudioBuffer<float> output (delayed.getNumChannels(), input.getNumSamples());
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.copyFrom (ch, 0, delayed, ch, delay, output.getNumSamples());
    return output;
}

// An empty input leaves every one of the blockSize frames silent.
void PluginHost::renderSilentBlock()
{
    renderBlocks ({}, blockSize, false);
}

// done is checked before each 5 ms slice of the message loop; false means the deadline passed
// first.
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

// The latency JUCE's instance reports, which pluginLatency checks against.
int PluginHost::latency() const
{
    return instance->getLatencySamples();
}

// Asks the VST3 component's IAudioProcessor directly; 0 when the interface is not there.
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

// One silent block, then a fresh prepare at the same rate, then the message loop runs until JUCE's
// reported latency matches the plug-in's own. The result is latency() even when the wait timed
// out, since pumpMessagesUntil's result is not used.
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

// Empty when the state is not XML or lacks the component element.
juce::MemoryBlock PluginHost::pluginChunk()
{
    const auto state = saveState();
    juce::MemoryBlock chunk;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* component = xml->getChildByName (componentStateTag))
            chunk.fromBase64Encoding (component->getAllSubText());

    return chunk;
}

// The inverse of pluginChunk: the chunk is wrapped in the same XML element JUCE reads before
// restoring.
void PluginHost::restorePluginChunk (const juce::MemoryBlock& chunk)
{
    juce::XmlElement state (hostStateTag);
    state.createNewChildElement (componentStateTag)->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    restoreState (wrapped);
}

// A one-channel buffer is read as both sides, so it always correlates at 1 unless it is silent.
// The sums are kept in double across calls.
void Correlation::add (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const float* left = buffer.getReadPointer (0, start);
    const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0, start);

    for (int i = 0; i < numSamples; ++i)
    {
        lr += (double) left[i] * right[i];
        ll += (double) left[i] * left[i];
        rr += (double) right[i] * right[i];
    }
}

// lr over sqrt (ll * rr) lies between -1 and 1: equal sides give 1, opposite ones (right = -left)
// give -1. Silence on either side makes the denominator 0 and gives 1.
double Correlation::value() const
{
    const double denominator = std::sqrt (ll * rr);
    return denominator > 0.0 ? lr / denominator : 1.0;
}

double correlation (const juce::AudioBuffer<float>& buffer)
{
    Correlation c;
    c.add (buffer, 0, buffer.getNumSamples());
    return c.value();
}
} // namespace host
