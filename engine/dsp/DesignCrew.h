#pragma once

#include <algorithm>
#include <complex>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wdsp
{
// CPUs the process may run on, at least 1: on Linux the affinity mask of its
// main thread (which taskset and cpusets set), on Windows the process's
// affinity mask, elsewhere the machine's count. Not the calling thread's own
// mask, which a host may have narrowed for its rendering threads.
int processCpuCount() noexcept;

// Lets the calling thread run on every CPU the process may use, whatever the
// mask of the thread that started it.
void runOnProcessCpus() noexcept;

// Scratch of one thread's band designs, kept from one design to the next.
struct DesignScratch
{
    std::vector<std::complex<double>> spectrum, partitionFrame;
    std::vector<std::complex<double>> paritySums; // the decorrelators' even and odd bands, per bin
    std::vector<double> tapsA, tapsB;
    // The caller's: the decorrelators' squared high-pass response at the
    // design bins, kept while the corner and the sizes stay.
    std::vector<std::complex<double>> highPassSquared;
    double highPassHz = 0.0, highPassRate = 0.0;
};

// Threads that run the jobs of a task beside the threads that ask for them,
// each with scratch of its own that it keeps from one task to the next. A
// task asks for as many helpers as it has jobs to spare and wakes only that
// many sleeping threads. Threads start as they are first needed, up to the
// crew's size less one (the caller works too), and sleep while there is
// nothing to take.
class DesignCrew
{
public:
    using Task = std::function<void (DesignScratch&)>; // must not throw

    // size: the most threads that work on one task, the caller included.
    explicit DesignCrew (int size) : maxThreads (std::max (1, size)) {}
    DesignCrew (const DesignCrew&) = delete;
    DesignCrew& operator= (const DesignCrew&) = delete;
    ~DesignCrew() { stop(); }

    int size() const noexcept { return maxThreads; }

    // Runs task on the calling thread with scratch, and on up to helpers crew
    // threads with theirs; returns once every one of them has returned. Calls
    // from several threads share the crew. When no more threads can be had,
    // fewer run. Throws what the crew's lock throws.
    void run (int helpers, const Task& task, DesignScratch& scratch);

    // Threads started so far.
    int numThreads();

    // Ends and joins the threads, which free their scratch. Never while a
    // run is under way. Never throws.
    void stop() noexcept;

private:
    // One caller's task while it runs: helpers still wanted and working.
    struct Round
    {
        const Task* task = nullptr;
        int wanted = 0;
        int working = 0;
        std::condition_variable done; // working reached 0
    };

    Round* roundWantingHelp() const;

    // A crew thread: its scratch lives here, so no other thread touches it.
    void loop();

    const int maxThreads;
    std::mutex mutex;
    std::condition_variable wake; // a round wants helpers, or the crew stops
    std::vector<Round*> rounds;   // open rounds, oldest first
    std::vector<std::thread> threads;
    int idle = 0; // threads in no round
    bool stopping = false;
};
} // namespace wdsp
