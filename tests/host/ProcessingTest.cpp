#include "SharedPlugin.h"
#include "Silence.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using tovin::test::apply;
using tovin::test::latencyTimeoutMs;
using tovin::test::longestSilence;
using tovin::test::OfflineRendering;
using tovin::test::SharedPlugin;

namespace
{
juce::AudioChannelSet mono() { return juce::AudioChannelSet::mono(); }
juce::AudioChannelSet stereo() { return juce::AudioChannelSet::stereo(); }

struct LayoutCase
{
    const char* label;
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
};

std::vector<LayoutCase> layoutCases()
{
    return {
        { "stereo in, stereo out", stereo(), stereo(), true },
        { "mono in, stereo out", mono(), stereo(), true },
        { "stereo in, mono out", stereo(), mono(), false },
        { "mono in, mono out", mono(), mono(), false },
        { "stereo in, 5.1 out", stereo(), juce::AudioChannelSet::create5point1(), false },
        { "LCR in, stereo out", juce::AudioChannelSet::createLCR(), stereo(), false },
    };
}

struct BypassCase
{
    const char* label;
    bool monoInput;
    std::vector<std::string> settings;
};

const std::vector<BypassCase> bypassCases = {
    { "stereo", false, { "Bypass=On" } },
    { "stereo, output -6 dB", false, { "Bypass=On", "Output=-6" } },
    { "stereo, wide", false, { "Bypass=On", "Width=170", "In phase=Off" } },
    { "mono", true, { "Bypass=On" } },
    { "mono, output +6 dB", true, { "Bypass=On", "Output=+6" } },
};

struct GainCase
{
    const char* setting;
    float gain;
};

constexpr GainCase gainCases[] = {
    { "Output=-6", 0.5011872f },
    { "Output=+6", 1.9952623f },
    { "Output=-24", 0.0630957f },
    { "Output=-0.1", 0.9885531f },
};

// Half a second of the test signal with the channels a layout feeds.
juce::AudioBuffer<float> testInput (int numChannels)
{
    auto signal = host::makeTestSignal (48000.0, 0.5);
    signal.setSize (numChannels, signal.getNumSamples(), true);
    return signal;
}

// Largest |actual - gain x expected| over one channel of each buffer.
float largestError (const juce::AudioBuffer<float>& actual, int actualChannel,
                    const juce::AudioBuffer<float>& expected, int expectedChannel, float gain)
{
    float largest = 0.0f;
    for (int i = 0; i < actual.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (actual.getSample (actualChannel, i) - gain * expected.getSample (expectedChannel, i)));
    return largest;
}
} // namespace

class HostProcessing : public SharedPlugin
{
};

TEST_F (HostProcessing, AcceptsMonoOrStereoInWithStereoOutOnly)
{
    for (const auto& c : layoutCases())
        EXPECT_EQ (plugin->setLayout (c.input, c.output), c.accepted) << c.label;
}

TEST_F (HostProcessing, ProcessedStereoIsFiniteAndAsLongAsTheInput)
{
    const auto input = testInput (2);
    const auto output = plugin->render (input);

    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto range = output.findMinMax (ch, 0, output.getNumSamples());
        EXPECT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd())) << "channel " << ch;
        EXPECT_GT (output.getRMSLevel (ch, 0, output.getNumSamples()), 0.01f) << "channel " << ch;
    }
}

// A mono input reaches both outputs; bypassed, the output gain does not apply.
TEST_F (HostProcessing, BypassedOutputsAreTheirInputsWhateverTheBlockSizes)
{
    for (const auto& c : bypassCases)
    {
        for (const bool varyBlockSize : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.label << (varyBlockSize ? ", varying blocks" : ", fixed blocks"));
            plugin->resetParameters();
            ASSERT_TRUE (plugin->setLayout (c.monoInput ? mono() : stereo(), stereo()));
            plugin->prepare (48000.0, 512);
            apply (*plugin, c.settings);
            plugin->settle (latencyTimeoutMs);

            const auto input = testInput (c.monoInput ? 1 : 2);
            const auto output = plugin->render (input, varyBlockSize);

            ASSERT_EQ (output.getNumChannels(), 2);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (largestError (output, ch, input, ch % input.getNumChannels(), 1.0f), 0.0f) << "channel " << ch;
        }
    }
}

// Each render starts from a fresh preparation, so the engine's part is the same
// every time and the output gain is the only difference.
TEST_F (HostProcessing, OutputGainScalesTheProcessedSignal)
{
    const auto input = testInput (2);
    const auto reference = plugin->render (input);

    for (const auto& c : gainCases)
    {
        SCOPED_TRACE (c.setting);
        apply (*plugin, { c.setting });
        plugin->settle (latencyTimeoutMs);
        const auto output = plugin->render (input);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (largestError (output, ch, reference, ch, c.gain), 1.0e-5f) << "channel " << ch;
    }
}

// The engine's part does not depend on the output gain, so a render that
// changes the gain halfway matches the reference times the gain's ramp:
// linear over 20 ms (960 samples at 48 kHz), then steady.
TEST_F (HostProcessing, OutputGainChangeWhilePlayingRampsOverTwentyMilliseconds)
{
    constexpr int rampLength = 960;
    constexpr float gain = 0.5011872f;
    const auto input = testInput (2);
    const auto reference = plugin->render (input);

    const int half = input.getNumSamples() / 2;
    juce::AudioBuffer<float> firstHalf (2, half), secondHalf (2, input.getNumSamples() - half);
    for (int ch = 0; ch < 2; ++ch)
    {
        firstHalf.copyFrom (ch, 0, input, ch, 0, half);
        secondHalf.copyFrom (ch, 0, input, ch, half, secondHalf.getNumSamples());
    }

    plugin->prepare (48000.0, 512);
    plugin->settle (latencyTimeoutMs);
    plugin->render (firstHalf);
    apply (*plugin, { "Output=-6" });
    const auto output = plugin->render (secondHalf);

    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float ramp = i < rampLength ? 1.0f + (gain - 1.0f) * (float) (i + 1) / rampLength : gain;
            largest = std::max (largest, std::abs (output.getSample (ch, i) - ramp * reference.getSample (ch, half + i)));
        }
    }
    EXPECT_LT (largest, 1.0e-5f);
}

// Mono noise widened to 120 degrees by phase rotation reads cos 120 = -0.5;
// with "In phase" on the mono sum of the output is the mono sum of the input.
TEST_F (HostProcessing, WidensMonoNoiseToTheTargetAngle)
{
    juce::Random random (5);
    juce::AudioBuffer<float> noise (2, 96000);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() - 0.5f);
    noise.copyFrom (1, 0, noise, 0, 0, noise.getNumSamples());

    // The second half, once the correlation estimate and the angle have settled.
    const auto steadyPart = [] (const juce::AudioBuffer<float>& b) {
        juce::AudioBuffer<float> part (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            part.copyFrom (ch, 0, b, ch, 48000, 48000);
        return part;
    };

    apply (*plugin, { "Width=120", "In phase=Off" });
    plugin->settle (latencyTimeoutMs);
    EXPECT_NEAR (host::correlation (steadyPart (plugin->render (noise))), -0.5, 0.05);

    apply (*plugin, { "In phase=On" });
    plugin->settle (latencyTimeoutMs);
    const auto inPhase = plugin->render (noise);
    EXPECT_LT (host::correlation (steadyPart (inPhase)), 0.0);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        ASSERT_NEAR (inPhase.getSample (0, i) + inPhase.getSample (1, i), 2.0f * noise.getSample (0, i), 1e-5f) << i;
}

// Rendering offline, the plug-in takes the time the linear path's filters
// need: the render keeps its start however fast the machine is; bypassed, it
// is the input.
TEST_F (HostProcessing, OfflineLinearPhaseRenderKeepsItsStart)
{
    const OfflineRendering offline (plugin->plugin());
    const auto input = testInput (2);
    const int tenMs = 480;

    for (const std::string quality : { "Low latency", "High" })
    {
        SCOPED_TRACE (quality);
        plugin->resetParameters();
        apply (*plugin, { "Linear phase=On", "Linear phase quality=" + quality, "Width=150" });
        ASSERT_GT (plugin->settle (latencyTimeoutMs), 0);
        const auto output = plugin->renderCompensated (input);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_GT (output.getRMSLevel (ch, 0, tenMs), 0.5f * input.getRMSLevel (ch, 0, tenMs)) << "channel " << ch;

        apply (*plugin, { "Bypass=On" });
        plugin->settle (latencyTimeoutMs);
        const auto bypassed = plugin->renderCompensated (input);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (largestError (bypassed, ch, input, ch, 1.0f), 0.0f) << "channel " << ch;
    }
}

namespace
{
// Counts the latency changes that reach the host.
struct HostLatencyReports final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        count += details.latencyChanged ? 1 : 0;
    }

    int count = 0;
};

struct SwitchedRender
{
    juce::AudioBuffer<float> output;
    std::vector<int> latencyChanges; // blocks after which the plug-in's own latency had changed
    int hostReports = 0;
};

// Renders 1.5 s of the test signal offline from default parameters; the
// parameter changes of block switchBlock turn "Linear phase" on ("High").
SwitchedRender renderSwitchingOn (host::PluginHost& plugin, int switchBlock)
{
    const OfflineRendering offline (plugin.plugin());
    plugin.resetParameters();
    plugin.prepare (48000.0, 512);
    EXPECT_EQ (plugin.settle (latencyTimeoutMs), 0);

    HostLatencyReports reports;
    plugin.plugin().addListener (&reports);
    const auto input = host::makeTestSignal (48000.0, 1.5);
    SwitchedRender result { juce::AudioBuffer<float> (2, input.getNumSamples()), {}, 0 };
    int lastLatency = plugin.pluginLatency();
    plugin.stream (
        input.getNumSamples(), false,
        [&] (juce::AudioBuffer<float>& block, juce::int64 pos) {
            if (pos == (juce::int64) switchBlock * 512)
                apply (plugin, { "Linear phase=On", "Linear phase quality=High" });
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, (int) pos, block.getNumSamples());
        },
        [&] (const juce::AudioBuffer<float>& block, juce::int64 pos) {
            for (int ch = 0; ch < 2; ++ch)
                result.output.copyFrom (ch, (int) pos, block, ch, 0, block.getNumSamples());
            if (plugin.pluginLatency() != std::exchange (lastLatency, plugin.pluginLatency()))
                result.latencyChanges.push_back ((int) (pos / 512));
        });
    host::PluginHost::pumpMessagesUntil ([&plugin] { return plugin.latency() == 4223; }, latencyTimeoutMs);
    result.hostReports = reports.count;
    plugin.plugin().removeListener (&reports);
    return result;
}
} // namespace

// Rendering offline, "Linear phase" turned on by the parameter changes of a
// block, the first or one mid-render, as a host's automation sends them: the
// plug-in's latency changes once, with that block, and reaches the host once;
// no silence is longer than the new latency and one control chunk (the old
// path's fade ends within one); two renders are the same.
TEST_F (HostProcessing, OfflineLinearPhaseSwitchedOnByAutomation)
{
    for (const int switchBlock : { 0, 40 })
    {
        SCOPED_TRACE ("switched on in block " + std::to_string (switchBlock));
        const auto first = renderSwitchingOn (*plugin, switchBlock);
        EXPECT_EQ (first.latencyChanges, std::vector<int> { switchBlock });
        EXPECT_EQ (first.hostReports, 1);
        EXPECT_EQ (plugin->latency(), 4223);
        EXPECT_LE (longestSilence (first.output), 4223 + 32) << "the latency and one control chunk";

        const auto second = renderSwitchingOn (*plugin, switchBlock);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (largestError (second.output, ch, first.output, ch, 1.0f), 0.0f) << "channel " << ch;
    }
}
