#include "engine/Processor.h"

#include "editor/Editor.h"
#include "engine/StateGuard.h"

#include <cmath>
#include <limits>

namespace
{
float clampWidth (float degrees) { return juce::jlimit (0.0f, 2.0f, degrees / 90.0f); }
} // namespace

ZelTovinAudioProcessor::ZelTovinAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "WDSP", params::createParameterLayout())
{
    for (auto& s : scopeBuffer)
        s.store (0.0f, std::memory_order_relaxed);

    widthParam = apvts.getRawParameterValue ("width");
    rangeLowParam = apvts.getRawParameterValue ("range_lo");
    rangeHighParam = apvts.getRawParameterValue ("range_hi");
    inPhaseParam = apvts.getRawParameterValue ("mono_compatible");
    outputGainParam = apvts.getRawParameterValue ("output_gain");
    bypassParam = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter ("bypass"));
    splitParam = apvts.getRawParameterValue ("split");
    linearPhaseParam = apvts.getRawParameterValue ("linear_phase");
    linearQualityParam = apvts.getRawParameterValue ("linear_quality");

    for (int n = 1; n <= params::numCrossovers; ++n)
    {
        xoverParams[(size_t) n - 1] = apvts.getRawParameterValue (params::xoverId (n));
        xoverOnParams[(size_t) n - 1] = apvts.getRawParameterValue (params::xoverOnId (n));
    }

    for (int n = 1; n <= params::numSections; ++n)
    {
        sectionOnParams[(size_t) n - 1] = apvts.getRawParameterValue (params::sectionOnId (n));
        sectionWidthParams[(size_t) n - 1] = apvts.getRawParameterValue (params::sectionWidthId (n));
        sectionInPhaseParams[(size_t) n - 1] = apvts.getRawParameterValue (params::sectionMonoId (n));
    }
}

ZelTovinAudioProcessor::~ZelTovinAudioProcessor()
{
    cancelPendingUpdate();
}

bool ZelTovinAudioProcessor::bypassParameterOn() const
{
    return bypassParam != nullptr && bypassParam->get();
}

void ZelTovinAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate outside the designs' range (0, NaN, infinity, a denormal) is the
    // host's fault: the plug-in stays silent until a usable one comes.
    unusableRate.store (! isUsableSampleRate (sampleRate));
    if (unusableRate.load())
        return;

    currentSampleRate.store (sampleRate);
    engine.width.exchange (clampWidth (widthParam->load()));
    engine.rangeLow.exchange (rangeLowParam->load());
    engine.rangeHigh.exchange (rangeHighParam->load());
    engine.inPhase.exchange (inPhaseParam->load() > 0.5f);
    engine.bypassed.exchange (bypassParameterOn());
    pushSectionParameters();

    lastLinearPhase.store (linearPhaseParam->load() > 0.5f);
    lastLinearQuality.store (juce::roundToInt (linearQualityParam->load()));

    {
        const std::lock_guard<std::mutex> lock (linearPrepareMutex);
        engine.setLinearQuality (lastLinearQuality.load());
        engine.linearRequested.exchange (lastLinearPhase.load());
        engine.prepare (sampleRate);
        wantedLatency.store (latencyForEngine());
    }

    outputGain.reset (sampleRate, 0.02);
    outputGain.setCurrentAndTargetValue (outputGainTarget (bypassParameterOn()));

    reportLatency();
}

void ZelTovinAudioProcessor::pushSectionParameters()
{
    float frequencies[maxActiveCrossovers + 1];
    int indices[maxActiveCrossovers + 1];
    const int count = getActiveCrossovers (frequencies, indices);

    engine.splitEnabled.exchange (splitParam->load() > 0.5f);
    engine.numCrossovers.exchange (juce::jlimit (0, params::numCrossovers, count));
    engine.listenIndex.exchange (listenIndex.load());

    for (int i = 0; i < count; ++i)
        engine.crossoverFreqs[(size_t) i].exchange (frequencies[i]);

    for (size_t i = 0; i < (size_t) params::numSections; ++i)
    {
        engine.sectionOn[i].exchange (sectionOnParams[i]->load() > 0.5f);
        engine.sectionWidth[i].exchange (clampWidth (sectionWidthParams[i]->load()));
        engine.sectionInPhase[i].exchange (sectionInPhaseParams[i]->load() > 0.5f);
    }
}

void ZelTovinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, bypassParameterOn());
}

void ZelTovinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, true);
}

// Audio thread: reads parameters through the cached atomics only.
void ZelTovinAudioProcessor::processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    if (unusableRate.load())
    {
        buffer.clear();
        return;
    }

    if (buffer.getNumChannels() < 2)
        return;

    engine.width.exchange (clampWidth (widthParam->load()));
    const float lo = rangeLowParam->load();
    const float hi = rangeHighParam->load();
    engine.rangeLow.exchange (juce::jmin (lo, hi));
    engine.rangeHigh.exchange (juce::jmax (lo, hi));
    engine.inPhase.exchange (inPhaseParam->load() > 0.5f);
    engine.bypassed.exchange (bypassed);
    pushSectionParameters();
    followLinearParameters();

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();

    if (getTotalNumInputChannels() < 2)
        juce::FloatVectorOperations::copy (right, left, n);

    // A NaN or Inf from the host would stay in every recursive filter state:
    // such samples are taken as silence.
    for (float* channel : { left, right })
        for (int i = 0; i < n; ++i)
            channel[i] = std::abs (channel[i]) <= std::numeric_limits<float>::max() ? channel[i] : 0.0f;

    int pos = scopeWritePos.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        scopeBuffer[(size_t) pos].store (0.5f * left[i] + 0.5f * right[i], std::memory_order_relaxed);
        pos = (pos + 1) & (scopeSize - 1);
    }
    scopeWritePos.store (pos, std::memory_order_release);

    engine.process (left, right, left, right, n);
    applyOutputGain (left, right, n, bypassed);

    // Samples near the float maximum can overflow in the gain: the output
    // stays finite.
    constexpr float largest = std::numeric_limits<float>::max();
    juce::FloatVectorOperations::clip (left, left, -largest, largest, n);
    juce::FloatVectorOperations::clip (right, right, -largest, largest, n);
}

float ZelTovinAudioProcessor::outputGainTarget (bool bypassed) const
{
    return bypassed ? 1.0f : juce::Decibels::decibelsToGain (outputGainParam->load());
}

void ZelTovinAudioProcessor::applyOutputGain (float* left, float* right, int numSamples, bool bypassed)
{
    outputGain.setTargetValue (outputGainTarget (bypassed));

    if (outputGain.isSmoothing())
    {
        // Once the ramp ends inside the block, getNextValue returns the target.
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = outputGain.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }
        return;
    }

    const float g = outputGain.getTargetValue();
    if (! juce::exactlyEqual (g, 1.0f))
    {
        juce::FloatVectorOperations::multiply (left, g, numSamples);
        juce::FloatVectorOperations::multiply (right, g, numSamples);
    }
}

bool ZelTovinAudioProcessor::isUsableSampleRate (double sampleRate)
{
    return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;
}

double ZelTovinAudioProcessor::getTailLengthSeconds() const
{
    // With linear phase on, the tail comes out delayed by the path's latency.
    const double rate = currentSampleRate.load();
    return fixedTailSeconds + (rotationTailSamples + wantedLatency.load()) / rate;
}

int ZelTovinAudioProcessor::latencyForEngine() const
{
    // A linear path that could not be prepared leaves the recursive path playing.
    if (! engine.linearRequested.load() || ! engine.linearReady.load())
        return 0;

    return wdsp::LinearPath::sizesFor (engine.sampleRate, engine.linearQuality.load()).latency();
}

// Audio thread, every block.
void ZelTovinAudioProcessor::followLinearParameters()
{
    const bool linearPhase = linearPhaseParam->load() > 0.5f;
    const int quality = juce::roundToInt (linearQualityParam->load());
    lastLinearPhase.store (linearPhase);
    lastLinearQuality.store (quality);

    const bool offline = isNonRealtime();
    engine.renderingOffline.exchange (offline);
    if (linearPhase == engine.linearRequested.load() && quality == engine.linearQuality.load())
        return;

    // In real time the message thread applies the change (asked again every
    // block until it has). Rendering offline, the block that meets it applies
    // it before its own audio, and the engine may wait for the linear path's
    // filters: the render depends neither on the machine's speed nor on when
    // the message thread runs (a host may render on the message thread
    // itself). The one place where the audio thread prepares and allocates.
    if (! offline)
    {
        triggerAsyncUpdate();
        return;
    }
    updateLinearPath (true, quality);
    reportLatency();
}

void ZelTovinAudioProcessor::updateLinearPath (bool setQuality, int quality)
{
    const std::lock_guard<std::mutex> lock (linearPrepareMutex);

    if (setQuality)
        engine.setLinearQuality (quality);
    if (lastLinearPhase.load() && ! engine.linearReady.load())
        engine.prepareLinearPath();

    engine.linearRequested.exchange (lastLinearPhase.load());
    // Under the lock: a preparation on another thread may be changing the
    // engine's rate.
    wantedLatency.store (latencyForEngine());
}

void ZelTovinAudioProcessor::handleAsyncUpdate()
{
    // Rendering offline, the audio thread applies the change itself.
    if (isNonRealtime())
        return;

    // Lock order: the framework's callback lock before linearPrepareMutex.
    // Some wrappers call prepareToPlay while holding the callback lock, so the
    // callback lock (which suspendProcessing takes) is never asked for while
    // linearPrepareMutex is held. A quality seen after the suspension began
    // waits for the update that its block posted.
    const int quality = lastLinearQuality.load();
    const bool qualityChanged = quality != engine.linearQuality.load();
    if (qualityChanged)
        suspendProcessing (true);

    updateLinearPath (qualityChanged, quality);

    if (qualityChanged)
        suspendProcessing (false);

    reportLatency();
}

void ZelTovinAudioProcessor::reportLatency()
{
    // Whichever thread takes the flag reports, then looks again: a latency
    // published meanwhile by the other thread (or by a host callback inside
    // the report, which may prepare again) is reported by the same loop.
    // No thread waits for another, and no lock is held while the host is told.
    while (! reportingLatency.exchange (true))
    {
        const int latency = wantedLatency.load();
        setLatencySamples (latency);
        reportingLatency.store (false);

        if (wantedLatency.load() == latency)
            return;
    }
}

int ZelTovinAudioProcessor::getActiveCrossovers (float* frequencies, int* indices) const
{
    int count = 0;

    for (int j = 0; j < params::numCrossovers; ++j)
    {
        if (xoverOnParams[(size_t) j]->load() < 0.5f)
            continue;

        const float f = xoverParams[(size_t) j]->load();
        int pos = count;
        while (pos > 0 && frequencies[pos - 1] > f)
        {
            frequencies[pos] = frequencies[pos - 1];
            indices[pos] = indices[pos - 1];
            --pos;
        }
        frequencies[pos] = f;
        indices[pos] = j;
        ++count;
    }

    if (count == 0)
    {
        frequencies[0] = xoverParams[0]->load();
        indices[0] = 0;
        return 1;
    }

    return count;
}

void ZelTovinAudioProcessor::copyScopeSamples (float* destination, int n) const
{
    const int m = juce::jmin (n, scopeSize);
    if (m <= 0)
        return;

    const int start = scopeWritePos.load (std::memory_order_acquire) - m;
    for (int i = 0; i < m; ++i)
        destination[i] = scopeBuffer[(size_t) ((start + i) & (scopeSize - 1))].load (std::memory_order_relaxed);
}

bool ZelTovinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses.getReference (0);
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses.getReference (0);

    return out == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* ZelTovinAudioProcessor::createEditor()
{
    return new ZelTovinAudioProcessorEditor (*this);
}

void ZelTovinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ZelTovinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block the state reader refuses is ignored and changes nothing; of the
    // rest, the tree keeps one finite value per known parameter.
    if (auto state = stateguard::readHostState (data, sizeInBytes, apvts))
        apvts.replaceState (*state);
}
