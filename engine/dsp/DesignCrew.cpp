#include "dsp/DesignCrew.h"

#include <system_error>

#if defined(__linux__)
 #include <sched.h>
 #include <unistd.h>
#elif defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <bitset>
#endif

namespace wdsp
{
#if defined(__linux__)
namespace
{
// The main thread's affinity mask: the process id names the main thread.
bool processCpus (cpu_set_t& set) noexcept
{
    CPU_ZERO (&set);
    return sched_getaffinity (getpid(), sizeof (set), &set) == 0 && CPU_COUNT (&set) > 0;
}
} // namespace
#endif

int processCpuCount() noexcept
{
#if defined(__linux__)
    cpu_set_t set;
    if (processCpus (set))
        return CPU_COUNT (&set);
#elif defined(_WIN32)
    DWORD_PTR processMask = 0, systemMask = 0;
    if (GetProcessAffinityMask (GetCurrentProcess(), &processMask, &systemMask) != 0 && processMask != 0)
        return (int) std::bitset<sizeof (DWORD_PTR) * 8> (processMask).count();
#endif
    return std::max (1, (int) std::thread::hardware_concurrency());
}

void runOnProcessCpus() noexcept
{
#if defined(__linux__)
    // A new thread inherits the mask of the thread that started it.
    cpu_set_t set;
    if (processCpus (set))
        sched_setaffinity (0, sizeof (set), &set);
#endif
    // Windows gives every new thread the process's affinity mask.
}

void DesignCrew::run (int helpers, const Task& task, DesignScratch& scratch)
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

int DesignCrew::numThreads()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) threads.size();
}

void DesignCrew::stop() noexcept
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

DesignCrew::Round* DesignCrew::roundWantingHelp() const
{
    const auto found = std::find_if (rounds.begin(), rounds.end(), [] (const Round* r) { return r->wanted > 0; });
    return found == rounds.end() ? nullptr : *found;
}

void DesignCrew::loop()
{
    runOnProcessCpus();
    DesignScratch scratch;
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
} // namespace wdsp
