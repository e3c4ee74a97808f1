#include "scene/MemoryEstimate.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "base/Report.h"
#include "geometry/Curvature.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"

size_t memoryLimit = 0;

namespace {

// a * b, saturating: an estimate that overflows is simply too large.
size_t times(size_t a, size_t b) { return a != 0 && b > SIZE_MAX / a ? SIZE_MAX : a * b; }
// Tests against SIZE_MAX - b because a + b itself could already have wrapped.
size_t plus(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

constexpr size_t BytesPerSample = sizeof(SamplePoint) + sizeof(SampleNormal) + sizeof(CurvatureRecord);

// The number after `key` in a /proc table of kB figures; 0 when absent.
size_t kibFromMeminfo(const char* file, const char* key)
{
    std::FILE* f = std::fopen(file, "r");
    if (!f)
        return 0;
    char line[256];
    size_t kib = 0;
    // The keys end in a colon, so a longer name with the same beginning does not match.
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, length) == 0) {
            unsigned long long value = 0;
            if (std::sscanf(line + length, " %llu", &value) == 1)
                kib = size_t(value);
            break;
        }
    std::fclose(f);
    return kib;
}

// The need of patches 1 .. count with every group's level capped at `cap`:
// all samples, and the temporaries of as many patches at once as there are
// workers (at most the `threads` largest).
size_t sceneBytes(int cap, int threads, int count)
{
    size_t samples = 0;
    std::vector<size_t> work;
    for (int p = 1; p <= count; ++p) {
        int level = groupLevel[patches[p].group];
        if (level > cap)
            level = cap;
        samples = plus(samples, patchSampleBytes(p, level));
        if (const size_t w = patchWorkBytes(p, level))
            work.push_back(w);
    }
    const size_t busy = std::min(work.size(), size_t(threads < 1 ? 1 : threads));
    std::partial_sort(work.begin(), work.begin() + ptrdiff_t(busy), work.end(), std::greater<size_t>());
    for (size_t i = 0; i < busy; ++i)
        samples = plus(samples, work[i]);
    return samples;
}

}  // namespace

size_t patchSampleBytes(int p, int level)
{
    if (patches[p].object && patches[p].object->hidden)
        return 0;  // not evaluated
    if (level < 0)
        level = 0;
    // Keeps the shift and the products of N below in range; such a level simply never fits.
    if (level > 30)
        return SIZE_MAX;
    // Each level doubles the segments per edge. Level 2 gives N = 4: 15 samples for a triangle (5
    // * 6 / 2) and 25 for a tensor-product patch.
    const size_t N = size_t(1) << level;
    switch (patches[p].kind) {
    case 3:
    case 9:
        return times(times(N + 1, N + 2) / 2, BytesPerSample);
    case 4:
    case 5:
    case 8:
    case 10:
        return times(times(N + 1, N + 1), BytesPerSample);
    default:
        return 0;
    }
}

size_t patchWorkBytes(int p, int level)
{
    const int kind = patches[p].kind;
    if (kind != 4 && kind != 5 && kind != 8 && kind != 10)
        return 0;
    if (patches[p].object && patches[p].object->hidden)
        return 0;
    if (level < 0)
        level = 0;
    if (level > 30)
        return SIZE_MAX;
    // The kind test above is what makes this cast valid.
    const auto* q = static_cast<const QuadBezier*>(patches[p].object);
    if (q->degreeU < 1 || q->degreeV < 1)
        return 0;
    // At level 2, degrees 3 and 2 give a grid of 13 * 9 = 117 points, to which the net's points
    // are added.
    const size_t N = size_t(1) << level;
    // The grid, and the net moved to the patch's own origin.
    const size_t grid = times(plus(times(N, size_t(q->degreeU)), 1), plus(times(N, size_t(q->degreeV)), 1));
    return times(plus(grid, size_t(q->pointCount)), sizeof(Vec4));
}

size_t memoryForSamples()
{
    if (memoryLimit)
        return memoryLimit;
    const size_t kib = kibFromMeminfo("/proc/meminfo", "MemAvailable:");
    // The rest of the process, the drawing's arrays and the other programs need
    // their share: a level that took nearly all would be ended by the system.
    size_t room = kib ? times(kib, 1024) / 10 * 6 : SIZE_MAX;
    // A limit on the process's address space (ulimit -v) counts too, less what it holds.
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const size_t used = times(kibFromMeminfo("/proc/self/status", "VmSize:"), 1024);
        const size_t left = size_t(limit.rlim_cur) > used ? (size_t(limit.rlim_cur) - used) / 10 * 6 : 0;
        room = std::min(room, left);
    }
    return room;
}

void fitLevelsToMemory(int threads)
{
    int highest = 0;
    for (int p = 1; p <= patchCount; ++p)
        if (groupLevel[patches[p].group] > highest)
            highest = groupLevel[patches[p].group];
    const size_t available = memoryForSamples();
    const size_t needed = sceneBytes(highest, threads, patchCount);
    if (needed <= available)
        return;
    int cap = highest;
    while (cap > 0 && sceneBytes(cap, threads, patchCount) > available)
        --cap;
    if (cap < highest)
        report("Warning: subdivision level %d needs %zu MB, %zu MB are available; level %d is used \n", highest,
                    needed >> 20, available >> 20, cap);
    for (int g = 0; g <= groupCount; ++g)
        if (groupLevel[g] > cap)
            groupLevel[g] = cap;
    if (cap == 0 && sceneBytes(0, threads, patchCount) > available)
        keepPatchesThatFit(threads, available);
}

void keepPatchesThatFit(int threads, size_t available)
{
    // The need grows with the count: the most that fit, by bisection.
    int fit = 0, over = patchCount;
    while (over - fit > 1) {
        const int middle = fit + (over - fit) / 2;
        if (sceneBytes(0, threads, middle) <= available)
            fit = middle;
        else
            over = middle;
    }
    report("Warning: the %d patches need %zu MB even at level 0, %zu MB are available; the first %d patches "
                "are loaded \n",
                patchCount, sceneBytes(0, threads, patchCount) >> 20, available >> 20, fit);
    for (int p = fit + 1; p <= patchCount; ++p) {
        delete patches[p].object;
        patches[p].object = nullptr;
    }
    patchCount = fit;
    for (int p = 1; p <= patchCount; ++p)
        extendSceneBox(patches[p], p == 1);
    if (patchCount == 0)
        sceneBox = {0, 0, 0, 0, 0, 0};
}
