#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// Work split over ranges of items, each range on a thread of its own, for the
// passes over a large mesh whose results must not depend on the split.

// Runs work(0) ... work(count - 1) at once, work(0) on this thread.
template <class Work>
void onThreads(int count, const Work& work)
{
    std::vector<std::thread> others;
    for (int t = 1; t < count; ++t)
        others.emplace_back(work, t);
    work(0);
    for (std::thread& t : others)
        t.join();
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
