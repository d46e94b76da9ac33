#include "ProcessorFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 512;

struct RateCase
{
    const char* name;
    double rate;
};

// Rates no filter of the engine can be designed for.
const RateCase unusableRates[] = {
    { "Zero", 0.0 },
    { "Negative", -48000.0 },
    { "NaN", std::numeric_limits<double>::quiet_NaN() },
    { "Infinity", std::numeric_limits<double>::infinity() },
    { "SmallestDenormal", 5e-324 },
    { "OneHundredHertz", 100.0 },
    { "TenMegahertz", 1e7 },
    { "OneTerahertz", 1e12 },
    { "TenToThe300", 1e300 },
};

// The range an external plug-in validator drives, with the usual rates between.
const RateCase validatorRates[] = {
    { "ValidatorLowest", 1234.5678 }, { "Hz44100", 44100.0 }, { "Hz96000", 96000.0 },
    { "Hz192000", 192000.0 },         { "ValidatorHighest", 1234567.8 },
};

struct Output
{
    bool finite = true;
    float peak = 0.0f;
    double rms = 0.0;
};

// Noise of +-0.5 through the processor; peak and level of the output's second
// half, after the linear path's latency and the first smoothing.
Output processNoise (ZelTovinAudioProcessor& p, int blocks)
{
    Output out;
    double sum = 0.0;
    juce::int64 counted = 0;
    for (int b = 0; b < blocks; ++b)
    {
        auto block = noiseBuffer (2, blockSize, b + 1);
        processOnce (p, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float v = block.getSample (ch, i);
                out.finite = out.finite && std::isfinite (v);
                out.peak = std::max (out.peak, std::abs (v));
                if (b >= blocks / 2)
                {
                    sum += (double) v * v;
                    ++counted;
                }
            }
    }
    out.rms = std::sqrt (sum / (double) counted);
    return out;
}

void prepareWithLinearPhase (ZelTovinAudioProcessor& p, double rate, int quality)
{
    p.setNonRealtime (true); // the linear path's filters are there from the start
    setParam (p, "width", 150.0f);
    setParam (p, "linear_phase", 1.0f);
    setParam (p, "linear_quality", (float) quality);
    p.prepareToPlay (rate, blockSize);
}

class UnusableSampleRate : public testing::TestWithParam<RateCase>
{
};

struct UsableCase
{
    const RateCase* rate;
    bool linearPhase;
    int quality;
};

std::vector<UsableCase> usableCases()
{
    std::vector<UsableCase> cases;
    for (const auto& rate : validatorRates)
    {
        cases.push_back ({ &rate, false, 0 });
        for (const int quality : { 0, 1 })
            cases.push_back ({ &rate, true, quality });
    }
    return cases;
}

class UsableSampleRate : public testing::TestWithParam<UsableCase>
{
};
} // namespace

// The output stays silent and finite until a usable rate arrives, and then
// plays again.
TEST_P (UnusableSampleRate, IsSilentUntilAUsableRateArrives)
{
    ZelTovinAudioProcessor p;
    prepareWithLinearPhase (p, GetParam().rate, 1);

    const auto unusable = processNoise (p, 40);
    EXPECT_TRUE (unusable.finite);
    EXPECT_EQ (unusable.peak, 0.0f) << "at " << GetParam().rate << " Hz";

    p.prepareToPlay (48000.0, blockSize);
    const auto usable = processNoise (p, 40);
    EXPECT_TRUE (usable.finite);
    EXPECT_GT (usable.rms, 0.1) << "plays again at 48000 Hz";
}

INSTANTIATE_TEST_SUITE_P (Processor, UnusableSampleRate, testing::ValuesIn (unusableRates),
                          [] (const testing::TestParamInfo<RateCase>& testCase) { return std::string (testCase.param.name); });

// Finite, audible output no louder than +18 dB above the input's peak.
TEST_P (UsableSampleRate, GivesFiniteSensibleOutput)
{
    const auto& c = GetParam();
    ZelTovinAudioProcessor p;
    prepareWithLinearPhase (p, c.rate->rate, c.quality);
    if (! c.linearPhase)
    {
        setParam (p, "linear_phase", 0.0f);
        p.prepareToPlay (c.rate->rate, blockSize);
    }

    // Enough blocks for the longest latency (16895 samples) twice over.
    const auto out = processNoise (p, 80);
    EXPECT_TRUE (out.finite);
    EXPECT_LT (out.peak, 4.0f);
    EXPECT_GT (out.rms, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Processor, UsableSampleRate, testing::ValuesIn (usableCases()),
                          [] (const testing::TestParamInfo<UsableCase>& testCase)
                          {
                              const auto& c = testCase.param;
                              return std::string (c.rate->name)
                                     + (! c.linearPhase ? "_Recursive" : (c.quality == 0 ? "_LinearLowLatency" : "_LinearHigh"));
                          });
