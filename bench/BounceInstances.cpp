// A DAW bouncing many linear-phase tracks offline: instances of the width
// engine (split, three crossovers, linear phase) rendered from a few render
// threads, each thread taking its instances block by block in turn. Prints
// one table row: instances, render threads, CPUs usable, quality, automation,
// the process's peak thread count, CPU seconds, wall seconds and the
// real-time factor (seconds of audio rendered per second of wall-clock time),
// then the wall seconds that destroying the engines took.
//
//   tovin_bounce_instances [--instances N] [--threads T] [--seconds S]
//                          [--quality low|high] [--cpus K] [--still] [--header]
#include "dsp/SpreadEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
 #include <fstream>
 #include <sched.h>
 #include <sys/resource.h>
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Options
{
    int instances = 16;
    int renderThreads = 4;
    double seconds = 10.0;
    int quality = 1; // 0 low, 1 high
    int cpus = 0;    // 0: every CPU the process may use
    bool automated = true;
    bool header = false;
};

void usage()
{
    std::fputs ("usage: tovin_bounce_instances [--instances N] [--threads T] [--seconds S]\n"
                "                              [--quality low|high] [--cpus K] [--still] [--header]\n"
                "  --cpus K   restrict the process to the first K CPUs it may use\n"
                "  --still    no automation (crossover 1 stays put)\n"
                "  --header   print the table's header and exit\n",
                stderr);
}

// Parses a positive number, or returns false.
template <typename T>
bool parsePositive (const char* text, T& value)
{
    char* end = nullptr;
    const double v = std::strtod (text, &end);
    if (end == text || *end != '\0' || ! (v > 0.0) || v > 1.0e6)
        return false;
    value = (T) v;
    return value > 0;
}

bool parseOptions (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (std::strcmp (arg, "--still") == 0)
            o.automated = false;
        else if (std::strcmp (arg, "--header") == 0)
            o.header = true;
        else if (value == nullptr)
            ok = false;
        else if (std::strcmp (arg, "--instances") == 0)
            ok = parsePositive (argv[++i], o.instances);
        else if (std::strcmp (arg, "--threads") == 0)
            ok = parsePositive (argv[++i], o.renderThreads);
        else if (std::strcmp (arg, "--seconds") == 0)
            ok = parsePositive (argv[++i], o.seconds);
        else if (std::strcmp (arg, "--cpus") == 0)
            ok = parsePositive (argv[++i], o.cpus);
        else if (std::strcmp (arg, "--quality") == 0)
        {
            const std::string q = argv[++i];
            ok = q == "low" || q == "high";
            o.quality = q == "high" ? 1 : 0;
        }
        else
            ok = false;

        if (! ok)
        {
            std::fprintf (stderr, "bad option: %s\n", arg);
            return false;
        }
    }
    return true;
}

// Restricts the process to the first `wanted` CPUs of those it may use (all
// of them when wanted is 0 or more than there are) and returns how many it
// may use now. Called before any other thread exists, so that every thread
// started later inherits the mask.
int restrictCpus (int wanted)
{
#if defined(__linux__)
    cpu_set_t current;
    CPU_ZERO (&current);
    if (sched_getaffinity (0, sizeof (current), &current) != 0)
        return (int) std::thread::hardware_concurrency();
    if (wanted <= 0 || wanted >= CPU_COUNT (&current))
        return CPU_COUNT (&current);

    cpu_set_t first;
    CPU_ZERO (&first);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET (cpu, &current))
        {
            CPU_SET (cpu, &first);
            ++taken;
        }
    if (sched_setaffinity (0, sizeof (first), &first) != 0)
    {
        std::perror ("sched_setaffinity");
        return CPU_COUNT (&current);
    }
    return CPU_COUNT (&first);
#else
    if (wanted > 0)
        std::fputs ("--cpus is supported on Linux only; using every CPU\n", stderr);
    return (int) std::thread::hardware_concurrency();
#endif
}

// CPU time of the whole process (every thread), user and system; -1 where unknown.
double processCpuSeconds()
{
#if defined(__linux__)
    rusage usage {};
    if (getrusage (RUSAGE_SELF, &usage) != 0)
        return -1.0;
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
#else
    return -1.0;
#endif
}

// Samples the process's thread count about every millisecond on a thread of
// its own and keeps the peak, not counting itself. peak() is -1 where the
// count cannot be read.
class ThreadCountMonitor
{
public:
    ThreadCountMonitor()
    {
#if defined(__linux__)
        thread = std::thread ([this] {
            while (! stopping.load())
            {
                peakSeen = std::max (peakSeen, threadsNow() - 1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
#endif
    }

    ThreadCountMonitor (const ThreadCountMonitor&) = delete;
    ThreadCountMonitor& operator= (const ThreadCountMonitor&) = delete;
    ~ThreadCountMonitor() { stop(); }

    void stop()
    {
        stopping.store (true);
        if (thread.joinable())
            thread.join();
    }

    // After stop().
    int peak() const { return peakSeen; }

private:
#if defined(__linux__)
    static int threadsNow()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("Threads:", 0) == 0)
                return std::atoi (line.c_str() + 8);
        return -1;
    }
#endif

    std::thread thread;
    std::atomic<bool> stopping { false };
    int peakSeen = -1;
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// The engine as in the single-instance bounce benchmark: split with three
// crossovers, linear phase, rendering offline.
std::unique_ptr<wdsp::SpreadEngine> makeEngine (int quality, float firstCrossover)
{
    auto engine = std::make_unique<wdsp::SpreadEngine>();
    engine->splitEnabled = true;
    engine->numCrossovers = 3;
    engine->crossoverFreqs[0] = firstCrossover;
    engine->crossoverFreqs[1] = 2000.0f;
    engine->crossoverFreqs[2] = 6000.0f;
    engine->renderingOffline = true;
    engine->setLinearQuality (quality);
    engine->linearRequested = true;
    engine->prepare (rate);
    return engine;
}

// Where instance i's crossover 1 starts: spread over a quarter octave above
// 400 Hz so that the instances' designs differ. Automated, it glides one
// octave up over the render with a new value every block.
float glideStart (int instance, int instances)
{
    return 400.0f * std::pow (2.0f, 0.25f * (float) instance / (float) instances);
}

// One render thread: block b of each of its instances, then block b + 1.
// Returns the largest output magnitude, NaN if any sample was not finite.
float renderInstances (const std::vector<wdsp::SpreadEngine*>& mine, const std::vector<float>& firstCrossovers,
                       const std::vector<float>& left, const std::vector<float>& right, int numBlocks,
                       bool automated)
{
    std::vector<float> outL (blockSize), outR (blockSize);
    float peak = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        const float glide = std::pow (2.0f, (float) b / (float) std::max (1, numBlocks - 1));
        const size_t o = (size_t) b * blockSize;
        for (size_t i = 0; i < mine.size(); ++i)
        {
            if (automated)
                mine[i]->crossoverFreqs[0] = firstCrossovers[i] * glide;
            mine[i]->process (&left[o], &right[o], outL.data(), outR.data(), blockSize);
            for (int s = 0; s < blockSize; ++s)
            {
                if (! std::isfinite (outL[(size_t) s]) || ! std::isfinite (outR[(size_t) s]))
                    return std::nanf ("");
                peak = std::max ({ peak, std::abs (outL[(size_t) s]), std::abs (outR[(size_t) s]) });
            }
        }
    }
    return peak;
}
} // namespace

int main (int argc, char** argv)
{
    Options opt;
    if (! parseOptions (argc, argv, opt))
    {
        usage();
        return 2;
    }
    if (opt.header)
    {
        std::puts ("| instances | render threads | CPUs | quality | automation | peak threads | CPU s | wall s | realtime "
                   "| teardown s |");
        std::puts ("|---:|---:|---:|---|---|---:|---:|---:|---:|---:|");
        return 0;
    }

    const int cpus = restrictCpus (opt.cpus);

    // Correlated stereo noise (correlation near 0.9), one take for every instance.
    const int numBlocks = std::max (1, (int) std::lround (opt.seconds * rate / blockSize));
    std::vector<float> left ((size_t) numBlocks * blockSize), right (left.size());
    {
        std::mt19937 gen (1);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = dist (gen);
            right[i] = 0.7f * left[i] + 0.3f * dist (gen);
        }
    }
    const double audioSeconds = (double) numBlocks * blockSize / rate;

    ThreadCountMonitor monitor;
    const double cpuStart = processCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();

    // Measured from here: preparing the engines (which starts their design
    // workers and first designs, as a DAW does right before a bounce), the
    // render, until the last block of the last instance is out. Destroying
    // the engines afterwards is timed on its own.
    std::vector<std::unique_ptr<wdsp::SpreadEngine>> engines;
    std::vector<float> firstCrossovers;
    for (int i = 0; i < opt.instances; ++i)
    {
        firstCrossovers.push_back (glideStart (i, opt.instances));
        engines.push_back (makeEngine (opt.quality, firstCrossovers.back()));
    }

    const int numThreads = std::min (opt.renderThreads, opt.instances);
    std::vector<float> peaks ((size_t) numThreads, 0.0f);
    std::vector<std::thread> renderers;
    for (int t = 0; t < numThreads; ++t)
    {
        std::vector<wdsp::SpreadEngine*> mine;
        std::vector<float> starts;
        for (int i = t; i < opt.instances; i += numThreads)
        {
            mine.push_back (engines[(size_t) i].get());
            starts.push_back (firstCrossovers[(size_t) i]);
        }
        renderers.emplace_back ([&, t, mine = std::move (mine), starts = std::move (starts)] {
            peaks[(size_t) t] = renderInstances (mine, starts, left, right, numBlocks, opt.automated);
        });
    }
    for (auto& r : renderers)
        r.join();

    const double wallSeconds = secondsSince (wallStart);
    const double cpuEnd = processCpuSeconds();
    monitor.stop();
    const auto teardownStart = std::chrono::steady_clock::now();
    engines.clear();
    const double teardownSeconds = secondsSince (teardownStart);

    const bool sound = std::all_of (peaks.begin(), peaks.end(), [] (float p) { return std::isfinite (p) && p > 0.0f; });
    if (! sound)
        std::fputs ("the render produced silence or samples that are not finite\n", stderr);

    const auto orDash = [] (double v, const char* format) {
        char text[32] = "-";
        if (v >= 0.0)
            std::snprintf (text, sizeof (text), format, v);
        return std::string (text);
    };
    std::printf ("| %d | %d | %d | %s | %s | %s | %s | %.2f | %.1f | %.2f |\n", opt.instances, numThreads, cpus,
                 opt.quality == 1 ? "high" : "low", opt.automated ? "automated" : "still",
                 orDash (monitor.peak(), "%.0f").c_str(),
                 orDash (cpuStart >= 0.0 ? cpuEnd - cpuStart : -1.0, "%.1f").c_str(),
                 wallSeconds, opt.instances * audioSeconds / wallSeconds, teardownSeconds);
    return sound ? 0 : 1;
}
