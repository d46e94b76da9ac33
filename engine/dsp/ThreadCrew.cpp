#include "dsp/ThreadCrew.h"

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
} // namespace wdsp
