#include "LinearPhaseFixture.h"

namespace
{
struct RateCase
{
    double rate;
    int lowLatency;
    int highLatency;
};

const RateCase rateCases[] = {
    { 44100.0, 1151, 4223 }, { 48000.0, 1151, 4223 }, { 88200.0, 2303, 8447 },
    { 96000.0, 2303, 8447 }, { 192000.0, 4607, 16895 },
};

// Where the impulse put at the start of a block comes out.
int delayOfAnImpulse (ZelTovinAudioProcessor& p, int latency)
{
    juce::AudioBuffer<float> buffer (2, latency + 512);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    processOnce (p, buffer);

    int peak = 0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > std::abs (buffer.getSample (0, peak)))
            peak = i;
    EXPECT_NEAR (buffer.getSample (0, peak), 1.0f, 1e-5f);
    EXPECT_NEAR (buffer.getSample (1, peak), 1.0f, 1e-5f);
    return peak;
}

// A block that hands the processor the changed parameters, then the
// asynchronous update the block posted, as the message thread runs it.
void applyThroughTheUpdate (ZelTovinAudioProcessor& p)
{
    auto block = noiseBuffer (2, 256);
    processOnce (p, block);
    EXPECT_TRUE (p.isUpdatePending());
    p.handleUpdateNowIfNeeded();
}
} // namespace

// Linear phase switched on (first use) and then to "High" through the
// asynchronous update: each time the host hears the latency after the
// update, and the signal is delayed by exactly that.
TEST (LinearPhaseProcessor, ReportedLatencyIsTheDelayOfTheSignal)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        ZelTovinAudioProcessor p;
        makeEngineTransparent (p);
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), 0);

        setParam (p, "linear_phase", 1.0f);
        applyThroughTheUpdate (p);
        EXPECT_TRUE (p.engine.linearReady.load());
        EXPECT_EQ (p.getLatencySamples(), c.lowLatency);
        ASSERT_TRUE (settleLinearPhase (p));
        EXPECT_EQ (delayOfAnImpulse (p, c.lowLatency), c.lowLatency);

        setParam (p, "linear_quality", 1.0f);
        applyThroughTheUpdate (p);
        EXPECT_EQ (p.getLatencySamples(), c.highLatency);
        ASSERT_TRUE (settleLinearPhase (p));
        EXPECT_EQ (delayOfAnImpulse (p, c.highLatency), c.highLatency);

        setParam (p, "linear_phase", 0.0f);
        applyThroughTheUpdate (p);
        EXPECT_EQ (p.getLatencySamples(), 0);
    }
}
