#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/ThreadsAtRest.h"

namespace {

// A thread that works is waited for, up to the time given; one blocked on a
// condition variable is at rest.
TEST(ThreadsAtRest, AWorkingThreadIsWaitedForAndASleepingOneIsNot)
{
    std::atomic<bool> work{true}, started{false};
    std::mutex lock;
    std::condition_variable wake;
    bool end = false;
    std::thread other([&] {
        started = true;
        while (work.load())
            ;  // running, or ready to run on a busy machine
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [&] { return end; });
    });
    while (!started.load())
        std::this_thread::yield();
    EXPECT_FALSE(waitForOtherThreadsAtRest(0.05));
    work = false;
    EXPECT_TRUE(waitForOtherThreadsAtRest(30));
    {
        std::lock_guard<std::mutex> hold(lock);
        end = true;
    }
    wake.notify_one();
    other.join();
    EXPECT_TRUE(waitForOtherThreadsAtRest(30));
}

}  // namespace
