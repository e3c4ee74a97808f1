/*
 * Moves every group's subdivision level by one step and samples the loaded scene again.
 * changeDetail first tests the request against the levels in use and, going finer, against the
 * memory estimate. Only then do groupLevel and the samples change, so a refusal leaves the scene
 * as it was. Groups holding Bezier patches keep their differences in level.
 */
#include "scene/DetailLevel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/RangeThreads.h"
#include "geometry/Curvature.h"
#include "objects/Object.h"
#include "scene/Loader.h"
#include "scene/MemoryEstimate.h"
#include "scene/ParallelEvaluation.h"
#include "scene/SceneStore.h"

void detailLevelRange(int* lowest, int* highest)
{
    *lowest = *highest = -1;
    for (int p = 1; p <= patchCount; ++p) {
        if (patches[p].kind == 1)
            continue;
        const int level = groupLevel[patches[p].group];
        *lowest = *lowest < 0 ? level : std::min(*lowest, level);
        *highest = std::max(*highest, level);
    }
}

namespace {

// Whether the samples of every patch at its group's level plus `step`, with
// the temporaries of `threads` patches at once, fit the memory estimate.
bool fitsInMemory(int step, int threads)
{
    const size_t available = memoryForSamples();
    if (available == 0)
        return true;
    size_t total = 0, work = 0;
    for (int p = 1; p <= patchCount; ++p) {
        const int level = groupLevel[patches[p].group] + step;
        total += patchSampleBytes(p, level);
        work = std::max(work, patchWorkBytes(p, level));
        if (total > available)
            return false;
    }
    // The largest temporary counts once per thread, an upper bound: 4 threads and a 10 MB grid
    // reserve 40 MB.
    return total + size_t(threads) * work <= available;
}

}  // namespace

bool changeDetail(int step)
{
    int lowest = 0, highest = 0;
    detailLevelRange(&lowest, &highest);
    if (highest < 0) {
        std::printf("Detail: the scene has no patches to evaluate \n");
        return false;
    }
    const int threads = evaluationThreads();
    const char* refusal = nullptr;
    // One group at its end stops all: with levels 0 and 3, step -1 is refused because 0 - 1 < 0.
    // The level limit is tested first, so fitsInMemory sees no level above it.
    if (step < 0 && lowest + step < 0)
        refusal = "the coarsest";
    else if (step > 0 && (highest + step > MaxSubdivisionLevel || !fitsInMemory(step, threads)))
        refusal = "the finest that fits in memory";
    if (refusal) {
        std::printf("Detail: level %d is %s \n", step < 0 ? lowest : highest, refusal);
        return false;
    }
    // The clamp matters for groups without Bezier patches, which the range test did not cover.
    for (int g = 0; g <= groupCount; ++g)
        groupLevel[g] = std::clamp(groupLevel[g] + step, 0, MaxSubdivisionLevel);
    // Evaluation starts every patch with its normals as the surface gives them.
    std::vector<int> flipped;
    // Noted before evaluation loses the flips; polygon meshes are not evaluated again and keep
    // theirs.
    for (int p = 1; p <= patchCount; ++p)
        if (patches[p].kind != 1 && patches[p].object->normalFlipped)
            flipped.push_back(p);
    beginCurvatureRange();
    evaluatePatches(threads);
    for (int p : flipped)
        patches[p].object->flipNormal();
    sceneDirty = 1;
    detailLevelRange(&lowest, &highest);
    if (lowest == highest)
        std::printf("Detail: level %d \n", lowest);
    else
        std::printf("Detail: levels %d to %d \n", lowest, highest);
    return true;
}
