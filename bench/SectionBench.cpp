// Sections of the bicubic scene (6499 patches, level 5): one plane moved to a
// new place each round (what a drag of the slider asks for), across the rows
// and at a slant, with and without points inside the cells; and twenty
// parallel planes at once. The comb's teeth come from the same points and cost
// a multiplication each; the drawing of a few thousand line vertices is not
// timed here.
//
//   section_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/Sections.h"
#include "base/Allocation.h"
#include "bench/BicubicScene.h"
#include "objects/QuadBezier.h"
#include "scene/SceneStore.h"

namespace {

double fillTable()
{
    static bool filled = false;
    static double size = 0;
    if (filled)
        return size;
    reservePatches(LargeScenePatches);
    for (int p = 0; p < LargeScenePatches; ++p) {
        const std::vector<Vec4> net = bicubicNet(p, LargeSceneColumns);
        auto* patch = new QuadBezier;
        patch->degreeU = patch->degreeV = 3;
        patch->pointCount = int(net.size());
        patch->controlPoints = allocVec4s(net.size());
        std::memcpy(patch->controlPoints, net.data(), net.size() * sizeof(Vec4));
        for (const Vec4& q : net)
            patch->extendBox(q.x, q.y, q.z);
        patch->evaluate(5);
        patches[p + 1] = PatchEntry{5, patch, 0};
    }
    patchCount = LargeScenePatches;
    filled = true;
    size = sectionModelSize(patches, patchCount);
    return size;
}

// range(0): 0 across the rows (x = const), 1 at a slant; range(1): density.
void BM_MoveSection(benchmark::State& state)
{
    const double size = fillTable();
    const bool slant = state.range(0) == 1;
    const int density = int(state.range(1));
    const double l = std::sqrt(2.0);
    size_t points = 0;
    int round = 0;
    for (auto _ : state) {
        // A new place each round, as a slider drag gives.
        const double at = 5 + 0.37 * (round++ % 64);
        const SectionPlane plane = slant ? SectionPlane{Vec4{1 / l, 1 / l, 0, 0}, at * l}
                                         : SectionPlane{Vec4{1, 0, 0, 0}, at};
        SectionResult r = computeSection(patches, patchCount, plane, size, density);
        points = 0;
        for (const SectionPolyline& p : r.polylines)
            points += p.points.size();
        benchmark::DoNotOptimize(r.polylines.data());
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_MoveSection)->Args({0, 1})->Args({0, 2})->Args({1, 2})->Args({1, 4})->Unit(benchmark::kMillisecond);

void BM_TwentyParallelSections(benchmark::State& state)
{
    const double size = fillTable();
    size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (int k = 0; k < 20; ++k) {
            SectionResult r = computeSection(patches, patchCount, SectionPlane{Vec4{0, 1, 0, 0}, 1 + 1.9 * k}, size, 2);
            for (const SectionPolyline& p : r.polylines)
                points += p.points.size();
            benchmark::DoNotOptimize(r.polylines.data());
        }
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_TwentyParallelSections)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
