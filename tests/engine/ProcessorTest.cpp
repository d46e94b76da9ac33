/*
 * Tests the processor end to end through the fixture helpers. It covers bus layouts, pass-through,
 * gain ramps, the values copied into the engine, latency with linear phase, crossover sorting, the
 * scope history, identity, and robustness against non-finite input and random automation. Most
 * tests make a fresh processor, set parameters with setParam as a host would, call prepareToPlay
 * and then run blocks with processOnce. A linear-phase change made while playing is not applied in
 * processBlock: it marks an update as pending, and handleUpdateNowIfNeeded applies it. Tests that
 * read latency after such a change call it first.
 */
#include "ProcessorFixture.h"

using juce::AudioChannelSet;

// Only mono or stereo input into stereo output is accepted. Fewer or more output channels, a
// disabled input or surround on either side is refused.
TEST (Processor, AcceptsMonoOrStereoInToStereoOutOnly)
{
    const struct
    {
        AudioChannelSet in, out;
        bool supported;
    } cases[] = {
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { AudioChannelSet::mono(), AudioChannelSet::mono(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::create5point1(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::create5point1(), false },
    };

    ZelTovinAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with no input bus at all is refused as well.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (AudioChannelSet::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noInput));
}

// With a mono input bus, the host's buffer still has two channels. Channel 1 starts as unrelated
// noise and must end up equal to channel 0.
TEST (Processor, MonoInputIsCopiedToBothChannelsAndIntoTheScope)
{
    ZelTovinAudioProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (AudioChannelSet::mono());
    layout.outputBuses.add (AudioChannelSet::stereo());
    ASSERT_TRUE (p.setBusesLayout (layout));
    makeEngineTransparent (p);
    p.prepareToPlay (48000.0, 256);

    auto buffer = noiseBuffer (2, 256);
    const juce::AudioBuffer<float> input (buffer);
    processOnce (p, buffer);

    std::vector<float> scope (256);
    p.copyScopeSamples (scope.data(), 256);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        // The scope holds the input samples exactly, since the engine is transparent here.
        EXPECT_EQ (scope[(size_t) i], input.getSample (0, i));
    }
}

// A one-channel buffer returns without processing. Neither the -12 dB gain nor linear phase
// touches it, and no linear-phase update is queued.
TEST (Processor, OneChannelBufferIsLeftUntouchedAndPostsNoUpdate)
{
    ZelTovinAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    setParam (p, "linear_phase", 1.0f);
    setParam (p, "output_gain", -12.0f);

    auto buffer = noiseBuffer (1, 64);
    const juce::AudioBuffer<float> input (buffer);
    processOnce (p, buffer);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (0, i), input.getSample (0, i));
    EXPECT_FALSE (p.isUpdatePending());
}

// At the default 0 dB output with a transparent engine, every sample comes out identical to its
// input.
TEST (Processor, UnityOutputGainLeavesSamplesBitExact)
{
    ZelTovinAudioProcessor p;
    makeEngineTransparent (p);
    p.prepareToPlay (44100.0, 512);
    auto buffer = noiseBuffer (2, 512);
    const juce::AudioBuffer<float> input (buffer);
    processOnce (p, buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
}

namespace
{
// Runs ones through the processor after a gain change and returns the index of
// the first sample that sits at the new gain.
int samplesUntilGainSettles (ZelTovinAudioProcessor& p, float expectedGain)
{
    // 20000 samples are enough for the longest ramp tested, 20 ms at 96 kHz = 1920 samples.
    juce::AudioBuffer<float> ones (2, 20000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, ones.getNumSamples());
    processOnce (p, ones);

    for (int i = 0; i < ones.getNumSamples(); ++i)
        if (std::abs (ones.getSample (0, i) - expectedGain) < 1e-6f)
            return i + 1;
    return -1;
}
} // namespace

// The ramp lasts floor(0.02 × rate) samples: 882 at 44.1 kHz, 960 at 48 kHz and 1920 at 96 kHz.
TEST (Processor, OutputGainRampsOverTwentyMilliseconds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ZelTovinAudioProcessor p;
        makeEngineTransparent (p);
        p.prepareToPlay (rate, 512);
        // Set after prepareToPlay, so the change is seen as a ramp from the 0 dB default in the
        // first block.
        setParam (p, "output_gain", -6.0f);
        EXPECT_EQ (samplesUntilGainSettles (p, juce::Decibels::decibelsToGain (-6.0f)), (int) std::floor (0.02 * rate));
    }
}

TEST (Processor, BypassRampsTheGainToUnityAndBack)
{
    ZelTovinAudioProcessor p;
    makeEngineTransparent (p);
    // Set before prepareToPlay, so -12 dB is already the gain when the bypass ramp starts. Both
    // ramps then take 960 samples.
    setParam (p, "output_gain", -12.0f);
    p.prepareToPlay (48000.0, 512);
    const float gain = juce::Decibels::decibelsToGain (-12.0f);

    setParam (p, "bypass", 1.0f);
    EXPECT_EQ (samplesUntilGainSettles (p, 1.0f), 960);
    EXPECT_TRUE (p.engine.bypassed.load());

    setParam (p, "bypass", 0.0f);
    EXPECT_EQ (samplesUntilGainSettles (p, gain), 960);
    EXPECT_FALSE (p.engine.bypassed.load());
}

// prepareToPlay passes the low and high values as set, even when they are reversed. processBlock
// swaps them so the engine gets low ≤ high. The 0.5 Hz tolerance covers rounding in the normalised
// round trip.
TEST (Processor, BlockHandsTheEngineAnOrderedRange)
{
    ZelTovinAudioProcessor p;
    setParam (p, "range_lo", 8000.0f);
    setParam (p, "range_hi", 200.0f);
    p.prepareToPlay (48000.0, 64);
    EXPECT_NEAR (p.engine.rangeLow.load(), 8000.0f, 0.5f);
    EXPECT_NEAR (p.engine.rangeHigh.load(), 200.0f, 0.5f);

    auto buffer = noiseBuffer (2, 64);
    processOnce (p, buffer);
    EXPECT_NEAR (p.engine.rangeLow.load(), 200.0f, 0.5f);
    EXPECT_NEAR (p.engine.rangeHigh.load(), 8000.0f, 0.5f);
}

namespace
{
struct LatencyCase
{
    double rate;
    int quality;
    int latency;
};

// Latency rises in rate bands. 44.1 and 66 kHz share a band, 88.2 and 132 kHz the next, and
// 132000.5 Hz already falls in the band above. Each band up doubles the latency and adds one
// sample: 1151 × 2 + 1 = 2303 at quality 0, and 4223 × 2 + 1 = 8447 at quality 1.
const LatencyCase latencyCases[] = {
    { 44100.0, 0, 1151 },  { 48000.0, 1, 4223 },  { 66000.0, 0, 1151 },   { 88200.0, 0, 2303 },
    { 96000.0, 1, 8447 },  { 132000.0, 0, 2303 }, { 132000.5, 1, 16895 }, { 192000.0, 0, 4607 },
    { 192000.0, 1, 16895 },
};
} // namespace

TEST (Processor, LatencyFollowsRateAndQualityWhenLinearPhaseIsOn)
{
    for (const auto& c : latencyCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, quality " << c.quality);
        ZelTovinAudioProcessor p;
        setParam (p, "linear_quality", (float) c.quality);
        p.prepareToPlay (c.rate, 512);
        // With linear phase off, latency is 0 whatever the quality.
        EXPECT_EQ (p.getLatencySamples(), 0);

        setParam (p, "linear_phase", 1.0f);
        // Calling prepareToPlay again applies linear phase at once; there is no pending update in
        // this path.
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency);
    }
}

TEST (Processor, SwitchingLinearPhaseReportsLatencyAfterTheUpdate)
{
    ZelTovinAudioProcessor p;
    p.prepareToPlay (96000.0, 128);
    setParam (p, "linear_quality", 1.0f);
    setParam (p, "linear_phase", 1.0f);

    auto buffer = noiseBuffer (2, 128);
    processOnce (p, buffer);
    // Turning linear phase on during playback only queues the update, so the reported latency
    // stays 0 until it is handled.
    EXPECT_TRUE (p.isUpdatePending());
    EXPECT_EQ (p.getLatencySamples(), 0);
    p.handleUpdateNowIfNeeded();
    // 8447 matches the table's value for 96 kHz at quality 1.
    EXPECT_EQ (p.getLatencySamples(), 8447);
    EXPECT_TRUE (p.engine.linearReady.load());
    EXPECT_TRUE (p.engine.linearRequested.load());

    setParam (p, "linear_phase", 0.0f);
    processOnce (p, buffer);
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (p.getLatencySamples(), 0);
    // Turning linear phase off drops the latency to 0 and clears the request, but keeps the
    // prepared path.
    EXPECT_TRUE (p.engine.linearReady.load()) << "the path stays prepared";
    EXPECT_FALSE (p.engine.linearRequested.load());
}

// Changing quality while linear phase is off only stores the quality. No path is prepared and
// latency stays 0.
TEST (Processor, QualityChangeWithoutLinearPhaseOnlyStoresTheQuality)
{
    ZelTovinAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    setParam (p, "linear_quality", 1.0f);

    auto buffer = noiseBuffer (2, 128);
    processOnce (p, buffer);
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (p.engine.linearQuality.load(), 1);
    EXPECT_FALSE (p.engine.linearReady.load());
    EXPECT_EQ (p.getLatencySamples(), 0);
}

namespace
{
struct CrossoverCase
{
    const char* name;
    // Crossovers are numbered 1..7 in `enabled`; the expected results use 0-based indices.
    std::vector<std::pair<int, float>> enabled; // crossover number N, frequency
    std::vector<std::pair<int, float>> expected; // index, frequency, in result order
};
} // namespace

// Active crossovers come back sorted by frequency; equal frequencies keep crossover order. When
// none are on, crossover 1 at its 500 Hz default is returned alone.
TEST (Processor, ActiveCrossoversAreSortedWithTiesInCrossoverOrder)
{
    const CrossoverCase cases[] = {
        { "defaults", { { 1, 500.0f } }, { { 0, 500.0f } } },
        { "none on: crossover 1 stands in", {}, { { 0, 500.0f } } },
        { "unsorted", { { 2, 3000.0f }, { 5, 100.0f }, { 7, 1000.0f } }, { { 4, 100.0f }, { 6, 1000.0f }, { 1, 3000.0f } } },
        { "ties", { { 6, 1000.0f }, { 3, 1000.0f }, { 4, 400.0f } }, { { 3, 400.0f }, { 2, 1000.0f }, { 5, 1000.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZelTovinAudioProcessor p;
        // Every switch is turned off first, because crossover 1 is on by default.
        for (int n = 1; n <= params::numCrossovers; ++n)
            setParam (p, params::xoverOnId (n), 0.0f);
        for (const auto& [n, f] : c.enabled)
        {
            setParam (p, params::xoverOnId (n), 1.0f);
            setParam (p, params::xoverId (n), f);
        }

        // Room for all seven crossovers.
        float frequencies[7] {};
        int indices[7] {};
        const int count = p.getActiveCrossovers (frequencies, indices);
        ASSERT_EQ (count, (int) c.expected.size());
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ (indices[i], c.expected[(size_t) i].first);
            EXPECT_NEAR (frequencies[i], c.expected[(size_t) i].second, 0.05f);
        }
    }
}

// prepareToPlay copies the parameters into the engine's atomics. Crossover 1 (on by default, 500
// Hz) and crossover 3 give two crossovers. Section widths are stored as degrees divided by 90: 180
// gives 2.0 and the 90 default gives 1.0. Section arrays are 0-based, so section 8 is index 7.
TEST (Processor, SectionsAndCrossoversReachTheEngine)
{
    ZelTovinAudioProcessor p;
    setParam (p, "split", 1.0f);
    setParam (p, params::xoverOnId (3), 1.0f);
    setParam (p, params::xoverId (3), 2000.0f);
    setParam (p, params::sectionWidthId (2), 180.0f);
    setParam (p, params::sectionOnId (8), 0.0f);
    setParam (p, params::sectionMonoId (5), 0.0f);
    p.listenIndex = 1;
    p.prepareToPlay (48000.0, 64);

    EXPECT_TRUE (p.engine.splitEnabled.load());
    EXPECT_EQ (p.engine.numCrossovers.load(), 2);
    EXPECT_NEAR (p.engine.crossoverFreqs[0].load(), 500.0f, 0.05f);
    EXPECT_NEAR (p.engine.crossoverFreqs[1].load(), 2000.0f, 0.2f);
    EXPECT_EQ (p.engine.listenIndex.load(), 1);
    EXPECT_FLOAT_EQ (p.engine.sectionWidth[1].load(), 2.0f);
    EXPECT_FLOAT_EQ (p.engine.sectionWidth[0].load(), 1.0f);
    EXPECT_FALSE (p.engine.sectionOn[7].load());
    EXPECT_FALSE (p.engine.sectionInPhase[4].load());
    EXPECT_TRUE (p.engine.sectionInPhase[3].load());
}

// Sample k holds k / 65536, a distinct value that float stores exactly, so each copied sample can
// be traced to its input position.
TEST (Processor, ScopeCopyWrapsAndEndsWithTheNewestSample)
{
    ZelTovinAudioProcessor p;
    p.prepareToPlay (48000.0, 512);

    std::vector<float> copy (20000, -1.0f);
    // Before any audio, the history reads as zeros.
    p.copyScopeSamples (copy.data(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (copy[(size_t) i], 0.0f) << "zeros before any audio";

    // 20000 samples in blocks of 500: sample k holds k / 65536 on both channels.
    for (int start = 0; start < 20000; start += 500)
    {
        juce::AudioBuffer<float> block (2, 500);
        for (int i = 0; i < 500; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, (float) (start + i) / 65536.0f);
        processOnce (p, block);
    }

    std::fill (copy.begin(), copy.end(), -1.0f);
    p.copyScopeSamples (copy.data(), 20000);
    // Asking for 20000 samples gives only the newest 16384, oldest first, ending with sample
    // 19999.
    for (int i = 0; i < 16384; ++i)
        ASSERT_EQ (copy[(size_t) i], (float) (20000 - 16384 + i) / 65536.0f) << i;
    EXPECT_EQ (copy[16384], -1.0f) << "at most 16384 samples are copied";

    std::fill (copy.begin(), copy.end(), -1.0f);
    // Asking for 3 gives samples 19997, 19998 and 19999, newest last.
    p.copyScopeSamples (copy.data(), 3);
    EXPECT_EQ (copy[2], 19999.0f / 65536.0f);
    EXPECT_EQ (copy[0], 19997.0f / 65536.0f);

    std::fill (copy.begin(), copy.end(), -1.0f);
    // A count of zero or below writes nothing.
    p.copyScopeSamples (copy.data(), 0);
    p.copyScopeSamples (copy.data(), -5);
    EXPECT_EQ (copy[0], -1.0f);
}

TEST (Processor, IdentityAndProgram)
{
    ZelTovinAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tovin");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getBypassParameter(), p.apvts.getParameter ("bypass"));
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    // Before prepareToPlay, the sample rate reads 48000.
    EXPECT_DOUBLE_EQ (p.currentSampleRate.load(), 48000.0);
}

// NaN and infinities in the input are treated as silence, in both in-phase and rotation modes. The
// poisoned block and the 20 blocks after it must all come out finite.
TEST (Processor, NonFiniteInputIsTakenAsSilenceAndDoesNotPoisonLaterBlocks)
{
    for (const bool inPhase : { true, false })
    {
        SCOPED_TRACE (inPhase ? "in phase" : "rotation");
        ZelTovinAudioProcessor p;
        setParam (p, "mono_compatible", inPhase ? 1.0f : 0.0f);
        p.prepareToPlay (48000.0, 512);

        auto poisoned = noiseBuffer (2, 512);
        poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
        poisoned.setSample (0, 30, -std::numeric_limits<float>::infinity());
        processOnce (p, poisoned);

        for (int block = 0; block < 20; ++block)
        {
            auto buffer = noiseBuffer (2, 512, block + 2);
            processOnce (p, buffer);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (poisoned.getSample (c, i)));
        // Correlation below 0.5 shows the widening still works after the bad input.
        EXPECT_LT (p.engine.outputCorrelation.load(), 0.5f) << "still widening";
    }
}

// A fixed seed makes this random test repeatable. In each block, every parameter has a one-in-four
// chance of a random value, listenIndex ranges over -2..7 including values outside the range, and
// block lengths vary from 1 to 256.
TEST (Processor, RandomParameterValuesEveryBlockNeverProduceNaNOrInf)
{
    ZelTovinAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    juce::Random random (99);
    for (int block = 0; block < 400; ++block)
    {
        for (auto* param : p.getParameters())
            if (random.nextInt (4) == 0)
                param->setValueNotifyingHost (random.nextFloat());
        p.listenIndex = random.nextInt (10) - 2;

        auto buffer = noiseBuffer (2, 1 + random.nextInt (256), block);
        processOnce (p, buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block;
        // Applies any queued update each block, so linear-phase switching is also exercised.
        p.handleUpdateNowIfNeeded();
    }
}
