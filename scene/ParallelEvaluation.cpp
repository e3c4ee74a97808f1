#include "scene/ParallelEvaluation.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Allocation.h"
#include "base/Fatal.h"
#include "base/LoadProgress.h"
#include "base/Messages.h"
#include "base/Report.h"
#include "geometry/Curvature.h"
#include "geometry/Samples.h"
#include "objects/Object.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"

namespace {

// What evaluating one patch left for the loading thread.
struct PatchResult {
    std::string output;
    CurvatureRange range;
    int fatalStatus = -1;  // 0 or more: evaluating the patch ended the program
    std::string fatalReason;
    bool done = false;
};

// What a worker is doing; changed under resultMutex.
enum WorkerState { Idle, Evaluating, Parked };

std::mutex resultMutex;
std::condition_variable resultReady;
thread_local PatchResult* currentResult = nullptr;
thread_local WorkerState* currentState = nullptr;

// Evaluates patch entry p into its piece of the load's block, if it has one.
void evaluateEntry(int p, SampleStorage& storage)
{
    // Hidden patches hold points the view cannot show: not evaluated.
    if (patches[p].kind == 1 || patches[p].object->hidden)
        return;
    // Taken back also when a fatal end unwinds (as it does under a test's catcher).
    struct Given {
        explicit Given(SampleStorage& s) { provideSampleStorage(&s); }
        ~Given() { provideSampleStorage(nullptr); }
    } given(storage);
    patches[p].object->evaluate(groupLevel[patches[p].group]);
}

// A worker whose patch ends the program hands the status over and stops for
// good, in the middle of that patch; the loading thread ends the program once
// it has printed the output of the patches before.
[[noreturn]] void parkWorker(int status)
{
    {
        std::lock_guard<std::mutex> lock(resultMutex);
        currentResult->fatalStatus = status;
        currentResult->fatalReason = fatalReason();
        currentResult->done = true;
        *currentState = Parked;
    }
    resultReady.notify_all();
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Samples of patch entry p at `level` as its evaluation allocates them; 0
// where none can be told beforehand (a level beyond any memory).
size_t samplesOf(int p, int level)
{
    if (level < 0)
        level = 0;
    if (level > 30)
        return 0;
    const size_t N = size_t(1) << level;
    const int kind = patches[p].kind;
    return kind == 3 || kind == 9 ? (N + 1) * (N + 2) / 2 : (N + 1) * (N + 1);
}

// One untouched block for the samples of every patch this evaluation
// samples, a piece for each (storage[p]): a load's sample arrays cost one
// mapping instead of an allocation each, and their pages are faulted in by
// the workers that write them, in huge pages where the system has them. The
// patches' earlier samples go first, so that an earlier block can go with
// them. Small scenes, and those whose block cannot be had, allocate patch by
// patch as before.
std::vector<SampleStorage> sampleStorage(int threads)
{
    std::vector<SampleStorage> storage(size_t(patchCount) + 1);
    std::vector<size_t> bytes(size_t(patchCount) + 1, 0);
    size_t total = 0;
    for (int p = 1; p <= patchCount; ++p) {
        if (patches[p].kind == 1 || patches[p].object->hidden)
            continue;
        static_cast<Bezier*>(patches[p].object)->releaseSamples();
        const size_t count = samplesOf(p, groupLevel[patches[p].group]);
        const size_t b = count ? sampleArraysBytes(count) : 0;
        if (b > SIZE_MAX - total)
            return storage;
        bytes[size_t(p)] = b;
        total += b;
    }
    constexpr size_t Smallest = size_t(1) << 20;
    if (total < Smallest)
        return storage;
    // Huge pages for several workers, which would otherwise queue at the page
    // tables for every 4 KB; one thread faults small pages in as it writes
    // them, still in its cache, which measured faster than clearing 2 MB at
    // a time.
    const std::shared_ptr<void> block = mapUntouchedBlock(total, threads > 1);
    if (!block)
        return storage;
    // The workers take the patches in order, one each as they come free: the
    // patches evaluated at one moment are neighbours, and patch p's worker
    // likely takes p + threads next. Laid out in that order, neighbours lie
    // in different huge pages (each faulted in by one worker, not waited for
    // by the others) and a worker's patches in the same one.
    const int stride = threads < 1 ? 1 : threads;
    char* next = static_cast<char*>(block.get());
    for (int first = 1; first <= stride; ++first)
        for (int p = first; p <= patchCount; p += stride)
            if (bytes[size_t(p)]) {
                storage[size_t(p)] = SampleStorage{next, bytes[size_t(p)], block};
                next += bytes[size_t(p)];
            }
    return storage;
}

// The first patch whose evaluation ends the program before sampling anything
// (a triangular degree beyond the working net); patchCount + 1 when none.
int firstEndingPatch()
{
    for (int p = 1; p <= patchCount; ++p)
        if (patches[p].kind == 3 || patches[p].kind == 9)
            if (static_cast<TriBezier*>(patches[p].object)->degreeTooHigh())
                return p;
    return patchCount + 1;
}

}  // namespace

void evaluatePatches(int threads)
{
    // The patches before the first one that ends the program go to the
    // workers; from that one on, this thread evaluates in order (and ends).
    const int last = firstEndingPatch() - 1;
    if (threads > last)
        threads = last;
    std::vector<SampleStorage> storage = sampleStorage(threads);
    int serialFrom = 1;
    if (threads > 1) {
        std::vector<PatchResult> results(size_t(last) + 1);
        std::vector<WorkerState> states(size_t(threads), Idle);
        int next = 1;
        bool stop = false;
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w)
            workers.emplace_back([&, w] {
                setWorkerFatalHandler(parkWorker);
                currentState = &states[size_t(w)];
                for (;;) {
                    int p;
                    {
                        // Once stop is set, no patch is started.
                        std::lock_guard<std::mutex> lock(resultMutex);
                        if (stop || next > last)
                            break;
                        p = next++;
                        *currentState = Evaluating;
                    }
                    PatchResult& result = results[size_t(p)];
                    currentResult = &result;
                    captureReports(&result.output);
                    recordCurvatureRangeInto(&result.range);
                    evaluateEntry(p, storage[size_t(p)]);
                    captureReports(nullptr);
                    recordCurvatureRangeInto(nullptr);
                    {
                        std::lock_guard<std::mutex> lock(resultMutex);
                        result.done = true;
                        *currentState = Idle;
                    }
                    resultReady.notify_all();
                }
                setWorkerFatalHandler(nullptr);
            });
        // The workers finish the patches they have begun (or stop in them for
        // good, which is not waited for), and start no other.
        auto stopWorkers = [&](std::unique_lock<std::mutex>& lock) {
            stop = true;
            for (size_t w = 0; w < workers.size(); ++w) {
                resultReady.wait(lock, [&] { return states[w] != Evaluating; });
                if (states[w] == Parked) {
                    workers[w].detach();
                } else {
                    lock.unlock();
                    workers[w].join();
                    lock.lock();
                }
            }
        };
        for (int p = 1; p <= last; ++p) {
            PatchResult& result = results[size_t(p)];
            {
                std::unique_lock<std::mutex> lock(resultMutex);
                while (!resultReady.wait_for(lock, std::chrono::milliseconds(20), [&] { return result.done; })) {
                    // The window's look-out runs meanwhile; a cancel stops the workers.
                    lock.unlock();
                    try {
                        checkLoadProgress();
                    } catch (const LoadCancelled&) {
                        lock.lock();
                        stopWorkers(lock);
                        throw;
                    }
                    lock.lock();
                }
            }
            std::fputs(result.output.c_str(), stdout);
            noteMessages(result.output.c_str());
            std::string().swap(result.output);
            if (result.fatalStatus >= 0) {
                // The workers stop; then this thread ends.
                std::unique_lock<std::mutex> lock(resultMutex);
                stopWorkers(lock);
                lock.unlock();
                setFatalReason(result.fatalReason);
                fatalExit(result.fatalStatus);
            }
            mergeCurvatureRange(result.range);
        }
        for (std::thread& worker : workers)
            worker.join();
        serialFrom = last + 1;
    }
    for (int p = serialFrom; p <= patchCount; ++p) {
        checkLoadProgress();
        loadGroup = patches[p].group;
        evaluateEntry(p, storage[size_t(p)]);
    }
    if (patchCount >= 1)
        loadGroup = patches[patchCount].group;
}
