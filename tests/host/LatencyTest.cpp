/*
 * Checks the latency the host sees once linear phase is on, for each rate and quality in the
 * table, and that it returns to zero when linear phase goes off. The change reaches the host by
 * one of two roads: rendering a block and waiting for the plug-in's asynchronous report, or
 * preparing again. Each pairing of a case with a road is one generated test, named by caseName.
 */
#include "SharedPlugin.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using tovin::test::apply;
using tovin::test::latencyTimeoutMs;
using tovin::test::SharedPlugin;

namespace
{
// How the change reaches the host: through the plug-in's asynchronous update
// while it plays, or through a new preparation.
enum class Road
{
    playing,
    preparing
};

struct LatencyCase
{
    double sampleRate;
    const char* quality;
    int latency;
};

// Expected latencies. In each quality, latency plus one doubles with the rate: 1151 + 1 = 1152,
// doubled is 2304, so 96 kHz expects 2303. 44.1 kHz expects the same as 48 kHz, and 88.2 kHz the
// same as 96 kHz.
constexpr LatencyCase latencyCases[] = {
    { 44100.0, "Low latency", 1151 }, { 48000.0, "Low latency", 1151 }, { 96000.0, "Low latency", 2303 },
    { 192000.0, "Low latency", 4607 }, { 44100.0, "High", 4223 },       { 48000.0, "High", 4223 },
    { 96000.0, "High", 8447 },         { 192000.0, "High", 16895 },     { 88200.0, "Low latency", 2303 },
    { 88200.0, "High", 8447 },
};

// Readable test parameters in the test list.
std::ostream& operator<< (std::ostream& out, const LatencyCase& c)
{
    return out << c.sampleRate << " Hz, " << c.quality;
}

std::ostream& operator<< (std::ostream& out, Road road)
{
    return out << (road == Road::playing ? "while playing" : "on preparing");
}

std::string caseName (const testing::TestParamInfo<std::tuple<LatencyCase, Road>>& info)
{
    const auto& [c, road] = info.param;
    // removeCharacters drops the space in "Low latency", giving names such as
    // 48000Hz_Lowlatency_WhilePlaying.
    return std::to_string ((int) c.sampleRate) + "Hz_" + juce::String (c.quality).removeCharacters (" ").toStdString()
           + (road == Road::playing ? "_WhilePlaying" : "_OnPreparing");
}
} // namespace

class LinearPhaseLatency : public SharedPlugin, public testing::WithParamInterface<std::tuple<LatencyCase, Road>>
{
protected:
    // Hands the settings to the plug-in and returns the latency the host
    // then sees (still the old one if the report never comes).
    static int latencyAfter (const std::vector<std::string>& settings, Road road, int expected)
    {
        apply (*plugin, settings);

        if (road == Road::preparing)
            return plugin->settle (latencyTimeoutMs);

        plugin->renderSilentBlock();
        // Messages are pumped until the expected latency shows or latencyTimeoutMs passes. The
        // latency is read again afterwards, so on a timeout the old value is returned and the
        // expectation reports it.
        host::PluginHost::pumpMessagesUntil ([expected] { return plugin->latency() == expected; }, latencyTimeoutMs);
        return plugin->latency();
    }
};

TEST_P (LinearPhaseLatency, FollowsRateAndQualityAndReturnsToZero)
{
    const auto& [c, road] = GetParam();
    plugin->prepare (c.sampleRate, 512);
    // Every case starts from a settled zero. Each case ends by turning linear phase off again.
    ASSERT_EQ (plugin->settle (latencyTimeoutMs), 0);

    // The quality is set before linear phase is switched on, in the same call.
    EXPECT_EQ (latencyAfter ({ std::string ("Linear phase quality=") + c.quality, "Linear phase=On" }, road, c.latency),
               c.latency);
    EXPECT_EQ (latencyAfter ({ "Linear phase=Off" }, road, 0), 0);
}

INSTANTIATE_TEST_SUITE_P (RatesAndQualities, LinearPhaseLatency,
                          testing::Combine (testing::ValuesIn (latencyCases), testing::Values (Road::playing, Road::preparing)),
                          caseName);
