#include "LinearPhaseFixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct RenderCase
{
    const char* name;
    int quality;
    bool offline;
};

// A processor with linear phase on from the start, widening in phase.
std::unique_ptr<ZelTovinAudioProcessor> linearProcessor (int quality, bool offline, bool bypassed)
{
    auto p = std::make_unique<ZelTovinAudioProcessor>();
    p->setNonRealtime (offline);
    setParam (*p, "linear_phase", 1.0f);
    setParam (*p, "linear_quality", (float) quality);
    setParam (*p, "width", 150.0f);
    setParam (*p, "bypass", bypassed ? 1.0f : 0.0f);
    p->prepareToPlay (rate, blockSize);
    return p;
}

// Renders the input and the reported latency's worth of silence after it,
// in blocks, and returns the output with the latency taken out: aligned with
// the input, as a host compensates it.
juce::AudioBuffer<float> renderCompensated (ZelTovinAudioProcessor& p, const juce::AudioBuffer<float>& input)
{
    const int latency = p.getLatencySamples();
    const int n = input.getNumSamples();
    juce::AudioBuffer<float> audio (2, n + latency);
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, input, ch, 0, n);

    juce::MidiBuffer midi;
    for (int pos = 0; pos < audio.getNumSamples(); pos += blockSize)
    {
        float* channels[] = { audio.getWritePointer (0, pos), audio.getWritePointer (1, pos) };
        juce::AudioBuffer<float> view (channels, 2, juce::jmin (blockSize, audio.getNumSamples() - pos));
        p.processBlock (view, midi);
    }

    juce::AudioBuffer<float> output (2, n);
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, audio, ch, latency, n);
    return output;
}

juce::AudioBuffer<float> music()
{
    auto buffer = noiseBuffer (2, (int) rate, 17);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (1, i, 0.9f * buffer.getSample (0, i) + 0.1f * buffer.getSample (1, i));
    return buffer;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

class OfflineLinearRender : public testing::TestWithParam<RenderCase>
{
};

class BypassedLinearRender : public testing::TestWithParam<RenderCase>
{
};

std::string caseName (const testing::TestParamInfo<RenderCase>& info) { return info.param.name; }
} // namespace

// Rendering offline, processing waits for the linear path's filters: the
// render is the one a processor makes whose filters were already there,
// from the first sample on, however fast the machine designs them.
TEST_P (OfflineLinearRender, FromTheStartEqualsTheRenderWithFiltersReady)
{
    const auto& c = GetParam();
    const auto input = music();
    auto ready = linearProcessor (c.quality, false, false);
    ASSERT_TRUE (settleLinearPhase (*ready));
    const auto reference = renderCompensated (*ready, input);

    auto offline = linearProcessor (c.quality, c.offline, false);
    ASSERT_EQ (offline->getLatencySamples(), ready->getLatencySamples());
    const auto output = renderCompensated (*offline, input);

    EXPECT_GT (output.getRMSLevel (0, 0, 480), 0.5f * input.getRMSLevel (0, 0, 480)) << "the first 10 ms are heard";
    EXPECT_LT (largestDifference (output, reference), 1.0e-5f);
}

// Bypass needs no filters: the dry signal runs through the delays and is
// heard, delayed by the reported latency, from the first sample.
TEST_P (BypassedLinearRender, EqualsTheInputFromTheFirstSample)
{
    const auto& c = GetParam();
    const auto input = music();
    auto p = linearProcessor (c.quality, c.offline, true);
    ASSERT_GT (p->getLatencySamples(), 0);
    const auto output = renderCompensated (*p, input);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

namespace
{
const RenderCase offlineCases[] = { { "LowLatency", 0, true }, { "High", 1, true } };
const RenderCase allCases[] = { { "LowLatencyOffline", 0, true }, { "HighOffline", 1, true },
                                { "LowLatencyRealtime", 0, false }, { "HighRealtime", 1, false } };
} // namespace

INSTANTIATE_TEST_SUITE_P (Processor, OfflineLinearRender, testing::ValuesIn (offlineCases), caseName);
INSTANTIATE_TEST_SUITE_P (Processor, BypassedLinearRender, testing::ValuesIn (allCases), caseName);
