#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(0) .. work(parts - 1), each once, on up to `threads` threads of which
// this is one; returns when all are done. When the system gives fewer threads,
// the parts run on those it gave.
template <class Work>
void runParts(int parts, int threads, Work&& work)
{
    if (threads > parts)
        threads = parts;
    if (threads <= 1) {
        for (int p = 0; p < parts; ++p)
            work(p);
        return;
    }
    std::atomic<int> next{0};
    auto take = [&] {
        for (int p; (p = next.fetch_add(1)) < parts;)
            work(p);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(take);
        } catch (const std::system_error&) {
            break;
        }
    }
    take();
    for (std::thread& helper : helpers)
        helper.join();
}
