#pragma once

// Turns a hang into a failure: a case that does not return within the limit
// ends the test process with a message naming the case, so that a test fails
// instead of blocking the run for ever.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace tovin::test
{
class Watchdog
{
public:
    // Far beyond what any case takes, even in a sanitized debug build.
    static constexpr std::chrono::seconds defaultLimit { 60 };

    explicit Watchdog (std::chrono::seconds caseLimit = defaultLimit) : limit (caseLimit), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }

    // Watches one case until the returned guard goes away.
    class Guard
    {
    public:
        explicit Guard (Watchdog& w) : owner (w) {}
        ~Guard() { owner.disarm(); }
        Guard (const Guard&) = delete;
        Guard& operator= (const Guard&) = delete;

    private:
        Watchdog& owner;
    };

    [[nodiscard]] Guard watch (std::string what)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current = std::move (what);
            deadline = std::chrono::steady_clock::now() + limit;
            armed = true;
        }
        changed.notify_all();
        return Guard (*this);
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    void disarm()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        armed = false;
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! quit)
        {
            if (! armed)
            {
                changed.wait (lock);
                continue;
            }

            if (changed.wait_until (lock, deadline) == std::cv_status::timeout && armed && std::chrono::steady_clock::now() >= deadline)
            {
                std::fprintf (stderr, "Watchdog: \"%s\" did not return within %d s\n", current.c_str(), (int) limit.count());
                std::fflush (stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::string current;
    std::chrono::steady_clock::time_point deadline;
    bool armed = false, quit = false;
    std::thread thread; // last: starts once the rest is ready
};
} // namespace tovin::test
