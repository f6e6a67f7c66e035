#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support
{
// Ends the test process when the guarded step takes longer than any real
// input could: a hang would otherwise stall the whole run. The step itself
// stays on the calling thread (host state calls belong on the message thread).
class HangGuard
{
public:
    explicit HangGuard (std::string stepName, std::chrono::seconds limit = std::chrono::seconds (20))
        : what (std::move (stepName)), seconds (limit), watcher ([this] { watch(); })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_one();
        watcher.join();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (!changed.wait_for (lock, seconds, [this] { return finished; }))
        {
            std::fprintf (stderr, "\nHANG: \"%s\" took more than %d s\n", what.c_str(), (int) seconds.count());
            std::fflush (stderr);
            std::_Exit (1);
        }
    }

    std::string what;
    std::chrono::seconds seconds;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::thread watcher;
};
} // namespace testing_support
