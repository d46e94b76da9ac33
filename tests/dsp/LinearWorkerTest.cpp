// The design worker, its request try-lock and its triple buffer. These tests
// also run in the ThreadSanitizer and AddressSanitizer builds, so they use no
// allocation guard. This thread plays the audio thread throughout.
#include "LinearFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if defined(__linux__)
 #include <sched.h>
#endif

namespace
{
using wdsp::LinearPath;
using namespace std::chrono_literals;

// Waits (for at most ten seconds) until done() holds.
template <typename Done>
bool eventually (Done&& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (1ms);
    }
    return true;
}

LinearPath::Layout markedLayout (double mark)
{
    LinearPath::Layout layout;
    layout.numBands = 1;
    layout.highPassHz = mark;
    return layout;
}

// Posts a layout the way the audio thread does, chunk after chunk: a post
// that finds the worker holding the request lock is retried until it is in.
void post (LinearPath& path, const LinearPath::Layout& layout)
{
    path.requestDesign (layout);
    while (path.requestPending)
    {
        std::this_thread::yield();
        path.requestDesign (layout);
    }
}

// A design job that records the mark (highPassHz) of every layout it is given
// and, while held, keeps its first design waiting.
struct RecordingJob
{
    std::mutex mutex;
    std::condition_variable released;
    bool holdFirst = false;
    std::vector<double> marks;

    LinearPath::Job job()
    {
        return [this] (const LinearPath::Layout& layout, LinearPath::Filters& filters)
        {
            std::unique_lock<std::mutex> lock (mutex);
            marks.push_back (layout.highPassHz);
            if (marks.size() == 1)
                released.wait_for (lock, 10s, [this] { return ! holdFirst; });
            filters.layout = layout;
        };
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        holdFirst = false;
        released.notify_all();
    }

    std::vector<double> seen()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return marks;
    }
};

void processChunk (wdsp::SpreadEngine& e)
{
    float l[32] {}, r[32] {};
    e.process (l, r, l, r, 32);
}
} // namespace

TEST (LinearWorker, FirstChunkAfterPreparePostsAndAnUnchangedLayoutPostsNothing)
{
    wdsp::SpreadEngine e;
    tovin::test::prepareLinear (e, 48000.0, 0);
    const auto& designer = e.linearPath.designer;
    const unsigned before = designer.requestGeneration;

    processChunk (e);
    EXPECT_EQ (designer.requestGeneration, before + 1);
    EXPECT_EQ (e.linearPath.postedLayout.numBands, 2);
    for (int i = 0; i < 20; ++i)
        processChunk (e);
    EXPECT_EQ (designer.requestGeneration, before + 1);

    e.rangeLow = 400.0f;
    processChunk (e);
    EXPECT_EQ (designer.requestGeneration, before + 2) << "a moving range edge posts at once";

    e.prepare (48000.0);
    processChunk (e);
    processChunk (e);
    EXPECT_GE (designer.requestGeneration, before + 3) << "a new preparation posts again";
}

TEST (LinearWorker, AHeldRequestLockNeverStopsTheAudioThreadAndTheNextChunkPosts)
{
    wdsp::SpreadEngine e;
    tovin::test::prepareLinear (e, 48000.0, 0);
    auto& designer = e.linearPath.designer;
    const unsigned before = designer.requestGeneration;

    while (designer.requestLock.exchange (1) != 0)
        std::this_thread::yield();
    processChunk (e);
    EXPECT_TRUE (e.linearPath.requestPending);
    EXPECT_EQ (designer.requestGeneration, before);
    designer.requestLock.store (0);

    processChunk (e);
    EXPECT_FALSE (e.linearPath.requestPending);
    EXPECT_EQ (designer.requestGeneration, before + 1);
    processChunk (e);
    EXPECT_EQ (designer.requestGeneration, before + 1);
}

TEST (LinearWorker, PostsDuringOneLongDesignLeadToExactlyOneMoreDesignOfTheNewest)
{
    RecordingJob recorder;
    recorder.holdFirst = true;
    LinearPath path;
    ASSERT_TRUE (path.prepare (48000.0, 0));
    path.designer.start (recorder.job());

    post (path, markedLayout (1.0));
    ASSERT_TRUE (eventually ([&] { return recorder.seen().size() == 1; }));
    for (const double mark : { 2.0, 3.0, 4.0 })
        post (path, markedLayout (mark));
    recorder.release();
    ASSERT_TRUE (eventually ([&] { return recorder.seen().size() == 2; }));

    post (path, markedLayout (5.0));
    ASSERT_TRUE (eventually ([&] { return recorder.seen().size() == 3; }));
    EXPECT_EQ (recorder.seen(), (std::vector<double> { 1.0, 4.0, 5.0 }));

    ASSERT_TRUE (eventually ([&] { return path.designer.takePublished(); }));
    EXPECT_EQ (path.designer.slots[path.designer.frontIndex].layout.highPassHz, 5.0) << "the newest set is in front";
}

TEST (LinearWorker, AnAllocationFailureSkipsThatDesignAndTheWorkerGoesOn)
{
    std::atomic<int> calls { 0 };
    LinearPath path;
    ASSERT_TRUE (path.prepare (48000.0, 0));
    path.designer.start ([&calls, design = path.designJob()] (const LinearPath::Layout& l, LinearPath::Filters& f)
                         {
                             if (calls.fetch_add (1) == 0)
                                 throw std::bad_alloc();
                             design (l, f);
                         });

    post (path, markedLayout (100.0));
    ASSERT_TRUE (eventually ([&] { return calls.load() == 1; }));
    std::this_thread::sleep_for (10ms);
    EXPECT_FALSE (path.designer.takePublished()) << "nothing published for the failed design";

    post (path, markedLayout (200.0));
    ASSERT_TRUE (eventually ([&] { return path.designer.takePublished(); }));
    const auto& filters = path.designer.slots[path.designer.frontIndex];
    EXPECT_EQ (filters.layout.highPassHz, 200.0);
    EXPECT_EQ (filters.bandSpectra[0].size(), (size_t) (path.numPartitions * (path.partitionSize + 1)));
}

TEST (LinearWorker, PostsAcrossTheGenerationWrapAreDesigned)
{
    RecordingJob recorder;
    LinearPath path;
    ASSERT_TRUE (path.prepare (48000.0, 0));
    path.designer.start (recorder.job());
    auto& designer = path.designer;

    // Days of posting later: the counter stands at its largest value.
    while (designer.requestLock.exchange (1) != 0)
        std::this_thread::yield();
    designer.request = markedLayout (1.0);
    designer.requestGeneration = UINT_MAX;
    designer.requestLock.store (0);
    ASSERT_TRUE (eventually ([&] { return recorder.seen().size() == 1; }));

    post (path, markedLayout (2.0));
    EXPECT_EQ (designer.requestGeneration, 0u);
    ASSERT_TRUE (eventually ([&] { return recorder.seen().size() == 2; }));
    EXPECT_EQ (recorder.seen().back(), 2.0);
}

// Preparations from the host's thread and the message thread take turns:
// one worker runs afterwards, and it designs with the sizes in use.
TEST (LinearWorker, PreparationsFromTwoThreadsTakeTurns)
{
    LinearPath path;
    std::atomic<int> failures { 0 };
    const auto prepareMany = [&] (double fs, int first)
    {
        for (int i = 0; i < 25; ++i)
            failures += path.prepare (fs, (first + i) % 2) ? 0 : 1;
    };
    std::thread host (prepareMany, 48000.0, 0);
    std::thread message (prepareMany, 96000.0, 1);
    host.join();
    message.join();
    ASSERT_EQ (failures.load(), 0);

    const auto bins = (size_t) (path.numPartitions * (path.partitionSize + 1));
    for (const auto& c : path.convolvers)
        EXPECT_EQ (c.inputSpectra.size(), bins);
    EXPECT_EQ (path.dryDelay[0].length, path.latency());

    post (path, markedLayout (300.0));
    ASSERT_TRUE (eventually ([&] { return path.designer.takePublished(); }));
    EXPECT_EQ (path.designer.slots[path.designer.frontIndex].bandSpectra[0].size(), bins);
}

// Every set the audio thread takes is whole: the worker never writes into
// the front slot, and sets arrive in the order they were asked for.
TEST (LinearWorker, TripleBufferHandsOverWholeSetsInOrder)
{
    LinearPath path;
    ASSERT_TRUE (path.prepare (48000.0, 0));
    path.designer.start ([] (const LinearPath::Layout& l, LinearPath::Filters& f)
                         {
                             f.layout = l;
                             f.bandSpectra[0].assign (512, { l.highPassHz, -l.highPassHz });
                         });

    double newest = 0.0;
    const auto takeAndCheck = [&]
    {
        if (! path.designer.takePublished())
            return;
        const auto& set = path.designer.slots[path.designer.frontIndex];
        const double mark = set.layout.highPassHz;
        EXPECT_GT (mark, newest);
        for (const auto& bin : set.bandSpectra[0])
            ASSERT_EQ (bin, std::complex<double> (mark, -mark));
        newest = mark;
    };

    // Posts as fast as the audio thread can, and every 300 posts waits
    // until the newest set has come through.
    for (int i = 1; i <= 3000; ++i)
    {
        path.requestDesign (markedLayout (i));
        takeAndCheck();
        if (i % 300 == 0)
        {
            post (path, markedLayout (i));
            ASSERT_TRUE (eventually ([&] { takeAndCheck(); return newest == i; }));
        }
    }
}

TEST (LinearWorker, PrepareAndDestroyAHundredTimes)
{
    LinearPath::Layout layout = markedLayout (300.0);
    layout.numBands = 3;
    layout.edges[0] = 500.0;
    layout.edges[1] = 4000.0;
    wdsp::writeSpanWeights (500.0, 4000.0, 48000.0, layout.weights[1]);

    for (int i = 0; i < 100; ++i)
    {
        auto path = std::make_unique<LinearPath>();
        const double fs = i % 3 == 0 ? 44100.0 : (i % 3 == 1 ? 96000.0 : 192000.0);
        ASSERT_TRUE (path->prepare (fs, 0));
        path->requestDesign (layout);
        if (i % 4 == 0)
        {
            ASSERT_TRUE (path->prepare (48000.0, 0)) << "again, over a running worker";
        }
        if (i % 2 == 0)
            std::this_thread::sleep_for (1ms); // destroyed during a design
    }
}

namespace
{
// Five bands as a split asks for them, with decorrelator weights that differ
// from band to band.
LinearPath::Layout fiveBands()
{
    LinearPath::Layout layout;
    layout.numBands = 5;
    const double edges[] = { 30.0, 400.0, 2000.0, 6000.0 };
    std::copy (std::begin (edges), std::end (edges), layout.edges);
    for (int b = 1; b < layout.numBands; ++b)
        for (int i = 0; i < wdsp::numThirdOctaveBands; ++i)
            layout.weights[b][i] = (i % 2 == 0 ? 1.0 : -1.0) * (double) ((i + 3 * b) % 7) / 7.0;
    layout.highPassHz = 12.0;
    return layout;
}

void expectSameSets (const LinearPath::Filters& a, const LinearPath::Filters& b)
{
    ASSERT_EQ (a.layout.numBands, b.layout.numBands);
    for (int band = 0; band < a.layout.numBands; ++band)
    {
        EXPECT_EQ (a.bandSpectra[band], b.bandSpectra[band]) << "band " << band;
        EXPECT_EQ (a.quadratureSpectra[band], b.quadratureSpectra[band]) << "band " << band;
        EXPECT_EQ (a.decorrEvenSpectra[band], b.decorrEvenSpectra[band]) << "band " << band;
        EXPECT_EQ (a.decorrOddSpectra[band], b.decorrOddSpectra[band]) << "band " << band;
    }
}

// Where a path was prepared: its rate and quality.
struct Preparation
{
    double rate;
    int quality;
};

constexpr Preparation usual { 48000.0, 0 };

// A set designed for five bands at first, then designed again at then for
// the changed layout.
struct LayoutChange
{
    const char* name;
    void (*change) (LinearPath::Layout&);
    Preparation first = usual;
    Preparation then = usual;
};

void unchanged (LinearPath::Layout&) {}

const LayoutChange layoutChanges[] = {
    { "CrossoverMoved", [] (LinearPath::Layout& l) { l.edges[2] = 2500.0; } },
    { "WeightsOfOneBandChanged", [] (LinearPath::Layout& l) { l.weights[3][6] = 0.25; } },
    { "HighPassMoved", [] (LinearPath::Layout& l) { l.highPassHz = 240.0; } },
    { "BandAdded", [] (LinearPath::Layout& l) { l.edges[4] = 12000.0; l.numBands = 6; } },
    { "BandRemoved", [] (LinearPath::Layout& l) { l.numBands = 4; } },
    { "Unchanged", unchanged },
    // A set of another preparation keeps nothing, whether its sizes match
    // (44.1 against 48 kHz) or not (a size step, a quality change).
    { "OtherRateOfTheSameSizes", unchanged, { 44100.0, 0 } },
    { "OtherRateAcrossASizeStep", unchanged, usual, { 96000.0, 0 } },
    { "OtherQuality", unchanged, usual, { 48000.0, 1 } },
};

// Threads that work on one design: the caller alone, with one helper, with seven.
constexpr int crewSizes[] = { 1, 2, 8 };

void PrintTo (const LayoutChange& c, std::ostream* out) { *out << c.name; }

using RedesignCase = std::tuple<LayoutChange, int>;

std::string redesignName (const testing::TestParamInfo<RedesignCase>& info)
{
    return std::string (std::get<0> (info.param).name) + "On" + std::to_string (std::get<1> (info.param)) + "Threads";
}

class LinearRedesign : public testing::TestWithParam<RedesignCase>
{
};
} // namespace

// A set designed again for a changed layout keeps the bands whose inputs did
// not change (at the same preparation) and designs the others on the crew's
// threads: it is the set a design from nothing on one thread gives, bit for
// bit, whatever the crew's size.
TEST_P (LinearRedesign, EqualsAFreshDesignOnOneThread)
{
    const auto& [c, crewSize] = GetParam();
    LinearPath first, then;
    ASSERT_TRUE (first.prepare (c.first.rate, c.first.quality));
    ASSERT_TRUE (then.prepare (c.then.rate, c.then.quality));
    auto changed = fiveBands();
    c.change (changed);

    wdsp::DesignCrew crew (crewSize);
    LinearPath::Filters redesigned, fresh;
    first.designFilters (fiveBands(), redesigned, &crew);
    then.designFilters (changed, redesigned, &crew);
    then.designFilters (changed, fresh);
    expectSameSets (redesigned, fresh);
    EXPECT_LE (crew.numThreads(), crewSize - 1) << "the caller is one of the crew's size";
}

INSTANTIATE_TEST_SUITE_P (LinearWorker, LinearRedesign,
                          testing::Combine (testing::ValuesIn (layoutChanges), testing::ValuesIn (crewSizes)), redesignName);

#if defined(__linux__)
// The process's crew is sized to the CPUs the process may use, not to the
// machine's: limited to two CPUs, a design runs on two threads at most.
TEST (LinearWorker, TheCrewFollowsTheAffinityMask)
{
    cpu_set_t all;
    ASSERT_EQ (sched_getaffinity (0, sizeof (all), &all), 0);
    if (CPU_COUNT (&all) < 3)
        GTEST_SKIP() << "fewer than three CPUs: two would not limit anything";

    cpu_set_t two;
    CPU_ZERO (&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET (cpu, &all))
        {
            CPU_SET (cpu, &two);
            ++taken;
        }
    ASSERT_EQ (sched_setaffinity (0, sizeof (two), &two), 0);
    const int usable = wdsp::processCpuCount();
    ASSERT_EQ (sched_setaffinity (0, sizeof (all), &all), 0);
    EXPECT_EQ (usable, 2);
    EXPECT_EQ (wdsp::processCpuCount(), CPU_COUNT (&all));

    LinearPath path;
    ASSERT_TRUE (path.prepare (48000.0, 0));
    wdsp::DesignCrew crew (usable);
    LinearPath::Filters filters;
    path.designFilters (fiveBands(), filters, &crew);
    EXPECT_EQ (crew.numThreads(), 1) << "ten jobs, one thread beside the caller";
}

// A host may pin each rendering thread to one CPU. A crew started from such a
// thread still takes the size of the process's CPUs, and its threads run on
// all of them, not on the one CPU of the thread that started them.
TEST (LinearWorker, ACrewStartedFromAPinnedThreadUsesTheProcessCpus)
{
    cpu_set_t all;
    ASSERT_EQ (sched_getaffinity (0, sizeof (all), &all), 0);
    if (CPU_COUNT (&all) < 2)
        GTEST_SKIP() << "one CPU: pinning would not narrow anything";

    int size = 0;
    std::vector<int> helperCpus;
    std::thread pinned ([&]
    {
        cpu_set_t one;
        CPU_ZERO (&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET (cpu, &all))
            {
                CPU_SET (cpu, &one);
                break;
            }
        if (sched_setaffinity (0, sizeof (one), &one) != 0)
            return;
        size = wdsp::processCpuCount();

        // Every helper waits until all have joined, so that each one runs the task.
        const int helpers = std::min (size, 4) - 1;
        std::mutex mutex;
        std::condition_variable allIn;
        int joined = 0;
        wdsp::DesignCrew crew (size);
        wdsp::DesignScratch own;
        crew.run (helpers, [&] (wdsp::DesignScratch& scratch)
        {
            cpu_set_t mine;
            CPU_ZERO (&mine);
            sched_getaffinity (0, sizeof (mine), &mine);
            std::unique_lock<std::mutex> lock (mutex);
            if (&scratch != &own)
                helperCpus.push_back (CPU_COUNT (&mine));
            ++joined;
            allIn.notify_all();
            allIn.wait_for (lock, 10s, [&] { return joined == helpers + 1; });
        }, own);
    });
    pinned.join();

    EXPECT_EQ (size, CPU_COUNT (&all));
    EXPECT_EQ (helperCpus, std::vector<int> ((size_t) std::min (size, 4) - 1, CPU_COUNT (&all)));
}
#endif

// Four rendering threads whose designs come together on a fresh crew while it
// is still starting its threads: every thread works on scratch of its own,
// and nothing of the crew is touched outside its lock (ThreadSanitizer sees
// any race in the build that runs these tests under it).
TEST (LinearWorker, FourCallersShareAFreshCrewWhileItStartsItsThreads)
{
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        wdsp::DesignCrew crew (16);
        std::atomic<int> runsByHelpers { 0 };
        std::vector<std::thread> callers;
        for (int c = 0; c < 4; ++c)
            callers.emplace_back ([&crew, &runsByHelpers, c]
            {
                wdsp::DesignScratch own;
                for (int round = 0; round < 8; ++round)
                {
                    const int helpers = 2 + (c + round) % 4;
                    crew.run (helpers, [&] (wdsp::DesignScratch& scratch)
                    {
                        scratch.tapsA.assign (64, (double) round);
                        scratch.tapsA.push_back (scratch.tapsA.front());
                        std::this_thread::sleep_for (1ms); // long enough for woken helpers to join
                        if (&scratch != &own)
                            ++runsByHelpers;
                    }, own);
                }
            });
        for (auto& t : callers)
            t.join();
        EXPECT_LE (crew.numThreads(), 15);
        EXPECT_GT (runsByHelpers.load(), 0);
    }
}
