#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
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

// Threads that run the jobs of a task beside the threads that ask for them,
// each with scratch of its own that it keeps from one task to the next. A
// task asks for as many helpers as it has jobs to spare and wakes only that
// many sleeping threads. Threads start as they are first needed, up to the
// crew's size less one (the caller works too), and sleep while there is
// nothing to take. Scratch: default-constructible, owned by its thread.
template <typename Scratch>
class ThreadCrew
{
public:
    using Task = std::function<void (Scratch&)>; // must not throw

    // size: the most threads that work on one task, the caller included.
    explicit ThreadCrew (int size) : maxThreads (std::max (1, size)) {}
    ThreadCrew (const ThreadCrew&) = delete;
    ThreadCrew& operator= (const ThreadCrew&) = delete;
    ~ThreadCrew() { stop(); }

    int size() const noexcept { return maxThreads; }

    // Runs task on the calling thread with scratch, and on up to helpers crew
    // threads with theirs; returns once every one of them has returned. Calls
    // from several threads share the crew. When no more threads can be had,
    // fewer run. Throws what the crew's lock throws.
    void run (int helpers, const Task& task, Scratch& scratch)
    {
        Round round;
        round.task = &task;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            helpers = std::clamp (helpers, 0, maxThreads - 1);
            while (idle < helpers && (int) threads.size() < maxThreads - 1)
            {
                try
                {
                    threads.emplace_back ([this] { loop(); });
                }
                catch (const std::system_error&)
                {
                    break; // no more threads to be had: the ones there take every job
                }
                ++idle;
            }
            round.wanted = helpers;
            rounds.push_back (&round);
        }
        // Only as many as the round can use; threads busy in another round
        // join this one when they are done there, if it is still open.
        for (int i = 0; i < helpers; ++i)
            wake.notify_one();

        task (scratch);

        std::unique_lock<std::mutex> lock (mutex);
        rounds.erase (std::find (rounds.begin(), rounds.end(), &round));
        round.done.wait (lock, [&round] { return round.working == 0; });
    }

    // Threads started so far.
    int numThreads()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) threads.size();
    }

    // Ends and joins the threads, which free their scratch. Never while a
    // run is under way. Never throws.
    void stop() noexcept
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& t : threads)
            t.join();
        threads.clear();
        idle = 0;
        stopping = false;
    }

private:
    // One caller's task while it runs: helpers still wanted and working.
    struct Round
    {
        const Task* task = nullptr;
        int wanted = 0;
        int working = 0;
        std::condition_variable done; // working reached 0
    };

    Round* roundWantingHelp() const
    {
        const auto found = std::find_if (rounds.begin(), rounds.end(), [] (const Round* r) { return r->wanted > 0; });
        return found == rounds.end() ? nullptr : *found;
    }

    // A crew thread: its scratch lives here, so no other thread touches it.
    void loop()
    {
        runOnProcessCpus();
        Scratch scratch;
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return stopping || roundWantingHelp() != nullptr; });
            if (stopping)
                return;
            Round& round = *roundWantingHelp();
            --round.wanted;
            ++round.working;
            --idle;

            lock.unlock();
            (*round.task) (scratch);
            lock.lock();

            ++idle;
            // Under the lock: the caller cannot end the round before this returns.
            if (--round.working == 0)
                round.done.notify_one();
        }
    }

    const int maxThreads;
    std::mutex mutex;
    std::condition_variable wake; // a round wants helpers, or the crew stops
    std::vector<Round*> rounds;   // open rounds, oldest first
    std::vector<std::thread> threads;
    int idle = 0; // threads in no round
    bool stopping = false;
};
} // namespace wdsp
