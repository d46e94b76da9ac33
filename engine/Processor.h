#pragma once

#include "dsp/SpreadEngine.h"
#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

// The plug-in's audio processor: parameters in, engine controls out, state,
// latency, and the mid-signal ring that the editor's spectrum reads.
class ZelTovinAudioProcessor : public juce::AudioProcessor,
                               public juce::AsyncUpdater
{
public:
    static constexpr int scopeSize = 16384; // power of two: positions wrap by masking
    static constexpr int maxActiveCrossovers = params::numCrossovers;

    // Rates the engine's designs hold for. From 800 Hz, where the 40 ms
    // control smoothing still spans a 32-sample chunk, to 2.4 MHz, where the
    // quadrature all-pass pair's 90-degree band (20 Hz x rate / 48 kHz
    // upwards) still starts below 1 kHz, the frequency at which the linear
    // path sets its quadrature polarity. Any other rate leaves the plug-in silent.
    static constexpr double lowestSampleRate = 800.0;
    static constexpr double highestSampleRate = 2.4e6;
    static bool isUsableSampleRate (double sampleRate);

    ZelTovinAudioProcessor();
    ~ZelTovinAudioProcessor() override;

    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    const juce::String getName() const override { return "Tovin"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParam; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void handleAsyncUpdate() override;

    // Fills the arrays (at least 7 entries each) with the enabled crossovers,
    // ascending by frequency, ties in crossover order, and returns their count.
    // With none enabled, crossover 1 stands in and the result is 1.
    // Any thread: reads only atomics.
    int getActiveCrossovers (float* frequencies, int* indices) const;

    // Copies the newest min(n, 16384) samples of the mid ring, oldest first.
    // Message thread; never blocks the audio thread.
    void copyScopeSamples (float* destination, int n) const;

    juce::AudioProcessorValueTreeState apvts;
    wdsp::SpreadEngine engine;
    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<int> listenIndex { -1 }; // written only by the editor

private:
    void processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed);
    void pushSectionParameters();
    void followLinearParameters();
    // Applies the quality (when setQuality; only where no block can run the
    // path meanwhile) and the linear-phase switch last seen, and computes the
    // latency that follows. Takes linearPrepareMutex.
    void updateLinearPath (bool setQuality, int quality);
    void applyOutputGain (float* left, float* right, int numSamples, bool bypassed);
    float outputGainTarget (bool bypassed) const;
    bool bypassParameterOn() const;
    int latencyForEngine() const;
    void reportLatency();

    // How long the output takes to fall below -100 dBFS after full-scale
    // input stops, with margin: the decorrelator's third-octave bands (in
    // phase) and the range filters and crossovers ring for a fixed time, up
    // to 0.8 s; the quadrature all-pass pair (rotation) for a fixed number of
    // samples, up to 7300, since its band scales with the rate. Both are
    // added, since a split may run both.
    static constexpr double fixedTailSeconds = 1.0;
    static constexpr double rotationTailSamples = 8192.0;

    std::atomic<float>* widthParam = nullptr;
    std::atomic<float>* rangeLowParam = nullptr;
    std::atomic<float>* rangeHighParam = nullptr;
    std::atomic<float>* inPhaseParam = nullptr;
    std::atomic<float>* outputGainParam = nullptr;
    juce::AudioParameterBool* bypassParam = nullptr;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain { 1.0f };
    std::atomic<float>* splitParam = nullptr;
    std::array<std::atomic<float>*, params::numCrossovers> xoverParams {};
    std::array<std::atomic<float>*, params::numCrossovers> xoverOnParams {};
    std::array<std::atomic<float>*, params::numSections> sectionOnParams {};
    std::array<std::atomic<float>*, params::numSections> sectionWidthParams {};
    std::array<std::atomic<float>*, params::numSections> sectionInPhaseParams {};
    std::atomic<float>* linearPhaseParam = nullptr;
    std::atomic<bool> lastLinearPhase { false };
    std::atomic<float>* linearQualityParam = nullptr;
    std::atomic<int> lastLinearQuality { 0 };
    std::atomic<bool> unusableRate { false }; // the last preparation had no usable sample rate

    // The latency of the engine's last preparation or update, written under
    // linearPrepareMutex; reportLatency hands it to the framework from
    // whichever thread holds reportingLatency.
    std::atomic<int> wantedLatency { 0 };
    std::atomic<bool> reportingLatency { false };

    // Written by the audio thread, read by the editor; relaxed atomics keep
    // the hand-off free of data races at no cost to the writer.
    std::array<std::atomic<float>, scopeSize> scopeBuffer {};
    std::atomic<int> scopeWritePos { 0 };

    // prepareToPlay and handleAsyncUpdate run on different threads; both may
    // prepare the linear path, so they take turns. Never taken by the audio thread.
    std::mutex linearPrepareMutex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelTovinAudioProcessor)
};
