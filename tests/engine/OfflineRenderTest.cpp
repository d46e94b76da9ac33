#include "LinearPhaseFixture.h"
#include "FirstDifference.h"
#include "Silence.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using tovin::test::firstDifference;
using tovin::test::longestSilence;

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

// A parameterised case's name, for the test list.
template <typename Case>
std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

void PrintTo (const RenderCase& c, std::ostream* out) { *out << c.name; }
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

INSTANTIATE_TEST_SUITE_P (Processor, OfflineLinearRender, testing::ValuesIn (offlineCases), caseName<RenderCase>);
INSTANTIATE_TEST_SUITE_P (Processor, BypassedLinearRender, testing::ValuesIn (allCases), caseName<RenderCase>);

namespace
{
constexpr int switchBlock = 40;
constexpr int numBlocks = 160;

// The largest |x[i + 1] - 2 x[i] + x[i - 1]| over both channels of a signal
// taken block by block: a click stands out of a steady tone's curvature.
class Curvature
{
public:
    void add (const juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float x = block.getSample (ch, i);
                if (seen[ch] >= 2)
                    largest = std::max (largest, std::abs (x - 2.0f * last[ch][1] + last[ch][0]));
                last[ch][0] = last[ch][1];
                last[ch][1] = x;
                ++seen[ch];
            }
    }

    float largest = 0.0f;

private:
    float last[2][2] {};
    int seen[2] {};
};

class LinearSwitchFade : public testing::TestWithParam<RenderCase>
{
};
} // namespace

// "Linear phase" switched on while a tone plays: the recursive path fades
// out, and the linear path, whose delayed signal starts with the tone cut in
// at the switch, fades in from zero gain at that first delayed sample. No
// sample of either fade bends the tone more than three times its steady curvature.
TEST_P (LinearSwitchFade, SwitchingOnWhileATonePlaysMakesNoClick)
{
    // Where the cut falls in the tone's cycle depends on the timing of the
    // switch: a few tones put it at different phases.
    for (const double frequency : { 500.0, 530.0, 560.0, 590.0 })
    {
        SCOPED_TRACE (testing::Message() << frequency << " Hz");
        const auto& c = GetParam();
        ZelTovinAudioProcessor p;
        p.setNonRealtime (c.offline);
        applySettings (p, { { "width", 120.0f }, { "mono_compatible", 0.0f }, { "linear_quality", (float) c.quality } });
        p.prepareToPlay (rate, blockSize);

        // Blocks of the tone until the linear path plays at full gain, at
        // least numBlocks of them: in real time the filters arrive when the
        // machine has designed them.
        Curvature steady, afterSwitch;
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        for (int block = 0; block < numBlocks || ! (p.engine.linearActive && p.engine.pathGain >= 1.0f); ++block)
        {
            ASSERT_LT (std::chrono::steady_clock::now(), deadline) << "the linear path never played";
            for (int i = 0; i < blockSize; ++i)
            {
                const auto n = (double) (block * blockSize + i);
                const auto tone = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * frequency * n / rate));
                audio.setSample (0, i, tone);
                audio.setSample (1, i, tone);
            }
            if (block == switchBlock)
                setParam (p, "linear_phase", 1.0f);
            p.processBlock (audio, midi);
            // In real time the message thread prepares the path the block asked
            // for, and the worker designs while the blocks come at their pace.
            p.handleUpdateNowIfNeeded();
            if (! c.offline)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));

            if (block >= switchBlock / 2)
                (block < switchBlock ? steady : afterSwitch).add (audio);
        }

        ASSERT_GT (steady.largest, 0.0f);
        EXPECT_LE (afterSwitch.largest, 3.0f * steady.largest) << "steady " << steady.largest;
    }
}

INSTANTIATE_TEST_SUITE_P (Processor, LinearSwitchFade, testing::ValuesIn (allCases), caseName<RenderCase>);

namespace
{
// Counts the latency reports a host would see, with the block that made each.
struct LatencyReports : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reports.push_back ({ block, p->getLatencySamples() });
    }

    struct Report
    {
        int block, latency;
        bool operator== (const Report& other) const { return block == other.block && latency == other.latency; }
    };
    std::vector<Report> reports;
    int block = 0;
};

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (! std::equal (a.getReadPointer (ch), a.getReadPointer (ch) + a.getNumSamples(), b.getReadPointer (ch)))
            return false;
    return true;
}

struct Bounce
{
    juce::AudioBuffer<float> output;
    std::vector<LatencyReports::Report> reports;
};

// A bounce of 1.5 s of noise as a host renders it: offline, in 512-sample
// blocks, setUp applied before the preparation, beforeBlock (processor,
// block) moving the parameters as automation does. Every design of the
// linear path takes designDelayMs longer, as on a slow machine.
Bounce bounce (const ParameterValues& setUp, const std::function<void (ZelTovinAudioProcessor&, int)>& beforeBlock,
               int designDelayMs, double sampleRate = rate)
{
    ZelTovinAudioProcessor p;
    p.engine.linearPath.designer.designDelayMs = designDelayMs;
    p.setNonRealtime (true);
    applySettings (p, setUp);
    p.prepareToPlay (sampleRate, blockSize);
    LatencyReports latency;
    p.addListener (&latency);

    Bounce result { noiseBuffer (2, (int) sampleRate * 3 / 2, 29), {} };
    juce::MidiBuffer midi;
    for (int pos = 0; pos < result.output.getNumSamples(); pos += blockSize)
    {
        latency.block = pos / blockSize;
        beforeBlock (p, latency.block);
        float* channels[] = { result.output.getWritePointer (0, pos), result.output.getWritePointer (1, pos) };
        juce::AudioBuffer<float> view (channels, 2, juce::jmin (blockSize, result.output.getNumSamples() - pos));
        p.processBlock (view, midi);
    }
    p.removeListener (&latency);
    result.reports = latency.reports;
    return result;
}

const ParameterValues threeWaySplit = { { "split", 1.0f }, { "xover1", 400.0f }, { "xover2_on", 1.0f },
                                        { "xover2", 2000.0f }, { "xover3_on", 1.0f }, { "xover3", 6000.0f },
                                        { "width", 150.0f } };

// A slow machine: each design takes this much longer.
constexpr int slowDesignMs = 40;

struct QualityCase
{
    const char* name;
    int quality;
};

const QualityCase qualities[] = { { "LowLatency", 0 }, { "High", 1 } };

void PrintTo (const QualityCase& c, std::ostream* out) { *out << c.name; }

class AutomatedOfflineBounce : public testing::TestWithParam<QualityCase>
{
};
} // namespace

// Crossover 1 glides from 400 to 800 Hz with a new value every block, so the
// linear path's layout moves all the time: the bounce is the same, sample for
// sample, however long each design takes.
TEST_P (AutomatedOfflineBounce, IsTheSameAtAnyDesignSpeed)
{
    auto setUp = threeWaySplit;
    setUp.push_back ({ "linear_phase", 1.0f });
    setUp.push_back ({ "linear_quality", (float) GetParam().quality });
    const auto glide = [] (ZelTovinAudioProcessor& p, int block) {
        setParam (p, "xover1", 400.0f * std::pow (2.0f, (float) block / 140.0f));
    };

    const auto first = bounce (setUp, glide, 0);
    EXPECT_TRUE (identical (first.output, bounce (setUp, glide, 0).output));
    EXPECT_TRUE (identical (first.output, bounce (setUp, glide, slowDesignMs).output)) << "slow designs";
    EXPECT_GT (first.output.getRMSLevel (0, 0, first.output.getNumSamples()), 0.1f);
}

INSTANTIATE_TEST_SUITE_P (Processor, AutomatedOfflineBounce, testing::ValuesIn (qualities), caseName<QualityCase>);

namespace
{
// A crossover automated to a new value at one block, with linear phase on.
struct StepCase
{
    const char* name;
    double rate;
    int quality;
    float crossovers[3];
    float stepTo;                 // the new value of crossover 2
    ParameterValues earlierStep;  // automated at 0.8 s in both bounces
};

const StepCase stepCases[] = {
    { "At8kHzHigh", 8000.0, 1, { 200.0f, 800.0f, 2000.0f }, 1500.0f, {} },
    { "At48kHzHigh", 48000.0, 1, { 200.0f, 1000.0f, 5000.0f }, 2000.0f, {} },
    { "At48kHzLowLatency", 48000.0, 0, { 200.0f, 1000.0f, 5000.0f }, 2000.0f, {} },
    { "At192kHzLowLatency", 192000.0, 0, { 200.0f, 1000.0f, 5000.0f }, 2000.0f, {} },
    { "At48kHzSoonAfterAnotherStep", 48000.0, 1, { 200.0f, 1000.0f, 5000.0f }, 2000.0f, { { "xover3", 6000.0f } } },
    { "At8kHzSoonAfterAnotherStep", 8000.0, 1, { 200.0f, 800.0f, 2000.0f }, 1500.0f, { { "xover3", 2500.0f } } },
};

void PrintTo (const StepCase& c, std::ostream* out) { *out << c.name; }

class OfflineLayoutStep : public testing::TestWithParam<StepCase>
{
};
} // namespace

// Rendering offline with linear phase, crossover 2 steps at the first block
// after 1 s: the bounce departs from the one without the step within 50 ms
// of it, also soon after an earlier step, and is the same however long each
// design takes.
TEST_P (OfflineLayoutStep, LandsWithin50msAtAnyDesignSpeed)
{
    const auto& c = GetParam();
    const ParameterValues setUp = { { "split", 1.0f },
                                    { "xover1", c.crossovers[0] },
                                    { "xover2_on", 1.0f },
                                    { "xover2", c.crossovers[1] },
                                    { "xover3_on", 1.0f },
                                    { "xover3", c.crossovers[2] },
                                    { "width", 150.0f },
                                    { "s2_width", 170.0f },
                                    { "s2_mono", 0.0f },
                                    { "linear_phase", 1.0f },
                                    { "linear_quality", (float) c.quality } };
    const int earlierBlock = (int) std::ceil (0.8 * c.rate / blockSize);
    const int stepBlock = (int) std::ceil (c.rate / blockSize);
    const auto automation = [&c, earlierBlock, stepBlock] (bool withStep) {
        return [&c, earlierBlock, stepBlock, withStep] (ZelTovinAudioProcessor& p, int block) {
            if (block == earlierBlock)
                applySettings (p, c.earlierStep);
            if (withStep && block == stepBlock)
                setParam (p, "xover2", c.stepTo);
        };
    };

    const auto still = bounce (setUp, automation (false), 0, c.rate);
    const auto stepped = bounce (setUp, automation (true), 0, c.rate);
    const int stepSample = stepBlock * blockSize;
    const int departure = firstDifference (still.output, stepped.output);
    EXPECT_GE (departure, stepSample);
    EXPECT_LE (departure - stepSample, (int) (0.05 * c.rate)) << "samples after the step";
    EXPECT_TRUE (identical (stepped.output, bounce (setUp, automation (true), 0, c.rate).output));
    EXPECT_TRUE (identical (stepped.output, bounce (setUp, automation (true), slowDesignMs, c.rate).output))
        << "slow designs";
}

INSTANTIATE_TEST_SUITE_P (Processor, OfflineLayoutStep, testing::ValuesIn (stepCases), caseName<StepCase>);

namespace
{
// A linear-phase change that arrives with the parameters of one block, as a
// host's automation sends it.
struct SwitchCase
{
    const char* name;
    ParameterValues setUp;  // before the preparation
    int block;              // the block whose parameters change
    ParameterValues change; // what changes
    int latency;            // reported after the change, at 48 kHz
    int silence;            // the longest silence after the change: the new delay and the old path's last control chunk
};

// The old path's fade ends within a control chunk; the new one fades in from
// its first delayed sample.
constexpr int chunk = 32;

const SwitchCase switchCases[] = {
    { "OnInTheFirstBlock", {}, 0, { { "linear_phase", 1.0f }, { "linear_quality", 1.0f } }, 4223, 4223 },
    { "OnMidRender", {}, 40, { { "linear_phase", 1.0f }, { "linear_quality", 1.0f } }, 4223, 4223 + chunk },
    { "LowLatencyOnMidRender", {}, 40, { { "linear_phase", 1.0f } }, 1151, 1151 + chunk },
    { "QualityMidRender", { { "linear_phase", 1.0f } }, 40, { { "linear_quality", 1.0f } }, 4223, 4223 + chunk },
    { "OffMidRender", { { "linear_phase", 1.0f } }, 40, { { "linear_phase", 0.0f } }, 0, chunk },
};


// Readable test parameters in the test list.
void PrintTo (const SwitchCase& c, std::ostream* out) { *out << c.name; }

class OfflineLinearSwitch : public testing::TestWithParam<SwitchCase>
{
};
} // namespace

// Offline, the block that brings the change applies it: the new latency is
// reported once, by that block; the render is the same however long the
// designs take; and no stretch of silence is longer than the new latency and
// one control chunk.
TEST_P (OfflineLinearSwitch, TakesEffectInItsBlockAtAnyDesignSpeed)
{
    const auto& c = GetParam();
    auto setUp = threeWaySplit;
    setUp.insert (setUp.end(), c.setUp.begin(), c.setUp.end());
    const auto change = [&c] (ZelTovinAudioProcessor& p, int block) {
        if (block == c.block)
            applySettings (p, c.change);
    };

    const auto fast = bounce (setUp, change, 0);
    const std::vector<LatencyReports::Report> once { { c.block, c.latency } };
    EXPECT_EQ (fast.reports, once);
    EXPECT_LE (longestSilence (fast.output, c.block * blockSize), c.silence);

    const auto slow = bounce (setUp, change, slowDesignMs);
    EXPECT_EQ (slow.reports, once);
    EXPECT_TRUE (identical (fast.output, slow.output));
}

INSTANTIATE_TEST_SUITE_P (Processor, OfflineLinearSwitch, testing::ValuesIn (switchCases), caseName<SwitchCase>);
