// The linear path's designs while the host renders offline, and on the way
// between offline and real time. This thread is the engine's audio thread.
#include "LinearFixture.h"

#include "StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using tovin::test::correlatedNoise;
using tovin::test::prepareLinear;
using tovin::test::Stereo;

// Split at one crossover, the upper section turned by phase rotation.
void splitAtOneCrossover (wdsp::SpreadEngine& e, float crossover)
{
    e.splitEnabled = true;
    e.numCrossovers = 1;
    e.crossoverFreqs[0] = crossover;
    e.sectionInPhase[1] = false;
    e.sectionWidth[1] = 1.8f;
}

// Runs count samples of the signal from position pos in blocks of block
// (the last one shorter), calling beforeBlock (block's first sample) first.
void render (wdsp::SpreadEngine& e, const Stereo& in, size_t& pos, size_t count, int block,
             const std::function<void (size_t)>& beforeBlock, Stereo* out = nullptr)
{
    std::vector<float> l ((size_t) block), r ((size_t) block);
    for (const size_t end = pos + count; pos < end;)
    {
        const int n = (int) std::min ((size_t) block, end - pos);
        beforeBlock (pos);
        std::copy_n (in.left.begin() + (long) pos, n, l.begin());
        std::copy_n (in.right.begin() + (long) pos, n, r.begin());
        e.process (l.data(), r.data(), l.data(), r.data(), n);
        if (out != nullptr)
        {
            out->left.insert (out->left.end(), l.begin(), l.begin() + n);
            out->right.insert (out->right.end(), r.begin(), r.begin() + n);
        }
        pos += (size_t) n;
    }
}

double crossoverInUse (const wdsp::SpreadEngine& e)
{
    const auto& path = e.linearPath;
    return path.designer.slots[path.designer.frontIndex].layout.edges[1];
}

using JumpCase = std::tuple<double, int>; // rate, block size

std::string jumpName (const testing::TestParamInfo<JumpCase>& info)
{
    return "At" + std::to_string ((int) std::get<0> (info.param)) + "HzIn" + std::to_string (std::get<1> (info.param))
           + "SampleBlocks";
}

class OfflineJump : public testing::TestWithParam<JumpCase>
{
protected:
    // Bounced offline: with a sweep, the crossover glides from 500 to 800 Hz
    // with a new value every block for 1 s, and jumps to 2000 Hz 0.2 s after
    // its last value; without, it stands at 800 Hz until the same jump. The
    // crossover in use 50 ms after the jump.
    double crossover50msAfterTheJump (bool sweep)
    {
        const double fs = std::get<0> (GetParam());
        const int block = std::get<1> (GetParam());
        wdsp::SpreadEngine e;
        splitAtOneCrossover (e, sweep ? 500.0f : 800.0f);
        e.renderingOffline = true;
        prepareLinear (e, fs, 0);

        const auto sweepEnd = (size_t) (1.0 * fs), jump = (size_t) (1.2 * fs);
        const auto input = correlatedNoise (jump + (size_t) (0.05 * fs), 0.9);
        size_t pos = 0;
        render (e, input, pos, jump, block, [&] (size_t at) {
            if (sweep && at < sweepEnd)
                e.crossoverFreqs[0] = (float) (500.0 + 300.0 * (double) at / (double) sweepEnd);
            else if (sweep && at - sweepEnd < (size_t) block)
                e.crossoverFreqs[0] = 800.0f;
        });
        e.crossoverFreqs[0] = 2000.0f;
        render (e, input, pos, input.size() - pos, block, [] (size_t) {});
        return crossoverInUse (e);
    }
};
} // namespace

// Offline, a jump lands as it does in a bounce where nothing came before it,
// at every rate and block size, however the automation before it spent the
// designs: 50 ms after it, the crossover in use has moved as far.
TEST_P (OfflineJump, LandsAsWithoutTheSweepBeforeIt)
{
    const double fresh = crossover50msAfterTheJump (false);
    EXPECT_GT (fresh, 1200.0) << "more than half the way in octaves";
    EXPECT_NEAR (crossover50msAfterTheJump (true), fresh, 0.01 * fresh);
}

INSTANTIATE_TEST_SUITE_P (LinearPath, OfflineJump,
                          testing::Combine (testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                                            testing::Values (32, 512, 4096)),
                          jumpName);

namespace
{
// Waits (without processing) until the worker has published a set; false
// after ten seconds.
bool waitForPublishedSet (const wdsp::LinearPath& path)
{
    for (int ms = 0; ms < 10000; ++ms)
    {
        if ((path.designer.exchangeState.load() & 4) != 0)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}
} // namespace

// Real time plays the same blocks, with automation under way: "Range low"
// gets a new value every block, unused in split mode. A crossover is
// switched on, and the worker's set for it arrives before the host switches
// to offline, or after. The bounce then also glides the other crossover, and
// is the same either way once the fade that the set's arrival starts has ended.
TEST (LinearPath, ABounceAfterRealTimeDoesNotDependOnWhenTheWorkerDelivered)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    const auto input = correlatedNoise ((size_t) (1.5 * fs), 0.9);

    const auto bounce = [&] (bool arrivedBeforeTheSwitch) {
        wdsp::SpreadEngine e;
        splitAtOneCrossover (e, 400.0f);
        e.crossoverFreqs[1] = 2000.0f;
        prepareLinear (e, fs, 0);
        auto& path = e.linearPath;
        const auto automateRange = [&] (size_t at) { e.rangeLow = (float) (100.0 + (double) at / fs * 100.0); };
        size_t pos = 0;
        render (e, input, pos, block, block, [] (size_t) {});
        EXPECT_TRUE (waitForPublishedSet (path));
        render (e, input, pos, 4 * block, block, automateRange);

        // The worker takes 100 ms for the next set.
        path.designer.designDelayMs = 100;
        e.numCrossovers = 2;
        render (e, input, pos, block, block, automateRange);
        if (arrivedBeforeTheSwitch)
        {
            EXPECT_TRUE (waitForPublishedSet (path));
        }
        render (e, input, pos, block, block, automateRange);
        EXPECT_EQ (path.designer.slots[path.designer.frontIndex].layout.numBands == 4, arrivedBeforeTheSwitch)
            << "real time plays the second crossover";
        path.designer.designDelayMs = 0;

        e.renderingOffline = true;
        const size_t switchedAt = pos;
        Stereo out;
        render (e, input, pos, input.size() - pos, block,
                [&] (size_t at) {
                    automateRange (at);
                    if (at >= switchedAt + 3 * block)
                        e.crossoverFreqs[0] = (float) (400.0 + 400.0 * (double) (at - switchedAt) / fs);
                },
                &out);
        return out;
    };

    const auto before = bounce (true);
    const auto after = bounce (false);
    ASSERT_EQ (before.size(), after.size());
    for (size_t i = (size_t) (0.05 * fs); i < before.size(); ++i)
    {
        ASSERT_EQ (before.left[i], after.left[i]) << "sample " << i << " after the switch";
        ASSERT_EQ (before.right[i], after.right[i]) << "sample " << i << " after the switch";
    }
}
