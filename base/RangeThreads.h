#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Threads of a load: ONDRIX_THREADS when it holds a number from 1 to 256,
// otherwise the machine's hardware threads.
int evaluationThreads();

// Work split over ranges of items, each range on a thread of its own, for the
// passes over a large mesh whose results must not depend on the split.

// Runs work(0) ... work(count - 1) at once, work(0) on this thread. Where the
// system gives no more threads, the remaining ones run on this thread.
template <class Work>
void onThreads(int count, const Work& work)
{
    std::vector<std::thread> others;
    int started = 1;
    for (; started < count; ++started) {
        try {
            others.emplace_back(work, started);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    for (int t = started; t < count; ++t)
        work(t);
    for (std::thread& t : others)
        t.join();
}

// Runs work(0) ... work(parts - 1), each once, on up to `threads` threads (this
// one among them), each thread taking the next part as it comes free: for many
// parts of uneven cost.
template <class Work>
void runParts(int parts, int threads, const Work& work)
{
    if (std::min(parts, threads) <= 1) {
        for (int p = 0; p < parts; ++p)
            work(p);
        return;
    }
    std::atomic<int> next{0};
    onThreads(std::min(parts, threads), [&](int) {
        for (int p; (p = next.fetch_add(1)) < parts;)
            work(p);
    });
}

// Range t of `count` items split into `parts`: [first, end).
inline void rangeOf(size_t count, int parts, int t, size_t& first, size_t& end)
{
    first = count * size_t(t) / size_t(parts);
    end = count * size_t(t + 1) / size_t(parts);
}

// Threads for `count` items: one per 65,536 at most (fewer are not worth a
// thread's start), and no more than `threads`.
inline int threadsFor(size_t count, int threads)
{
    const size_t most = std::max<size_t>(1, count / 65536);
    return int(std::min<size_t>(most, size_t(std::max(threads, 1))));
}
