// Time of the boundary continuity pass over the bicubic scene, at 1/8, 1/4,
// 1/2 and all of its 6499 patches, with the fitted growth (Google Benchmark's
// complexity fit over the patch count). Beside it, the reference that the
// pass's hash grid replaces: pairing the boundary curves by comparing the end
// points of every pair, which grows with the square of the patch count.
//
//   continuity_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BicubicScene.h"
#include "analysis/Continuity.h"
#include "analysis/ContinuityDrawing.h"
#include "base/Allocation.h"
#include "objects/QuadBezier.h"
#include "scene/SceneStore.h"

namespace {

// The scene's first `count` patches in the patch table, evaluated at level 0
// (the pass reads the nets; only evaluated patches take part).
void fillTable(int count)
{
    static int filled = 0;
    for (int p = filled; p < count; ++p) {
        const std::vector<Vec4> net = bicubicNet(p, LargeSceneColumns);
        auto* patch = new QuadBezier;
        patch->degreeU = patch->degreeV = 3;
        patch->pointCount = int(net.size());
        patch->controlPoints = allocVec4s(net.size());
        std::memcpy(patch->controlPoints, net.data(), net.size() * sizeof(Vec4));
        for (const Vec4& q : net)
            patch->extendBox(q.x, q.y, q.z);
        patch->evaluate(0);
        patches[p + 1] = PatchEntry{5, patch, 0};
    }
    if (count > filled)
        filled = count;
    patchCount = count;
}

void BM_ContinuityPass(benchmark::State& state)
{
    const int count = int(state.range(0));
    fillTable(count);
    size_t shared = 0;
    for (auto _ : state) {
        ContinuityReport report = measureContinuity(patches, count);
        shared = report.shared.size();
        benchmark::DoNotOptimize(report.shared.data());
    }
    state.SetComplexityN(count);
    state.counters["shared"] = double(shared);
}
// 1/8, 1/4, 1/2 and all of the scene, with the growth fitted over them.
void growth(benchmark::internal::Benchmark* b)
{
    for (int part : {8, 4, 2, 1})
        b->Arg(LargeScenePatches / part);
    b->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK(BM_ContinuityPass)->Apply(growth);

// What View > Boundary Continuity costs when turned on: the pass, its printed
// lines and the polylines it keeps for drawing (the drawing itself is a
// display list replayed like the rest of the scene).
void BM_ContinuityCommand(benchmark::State& state)
{
    fillTable(LargeScenePatches);
    // The pass's lines go to /dev/null (written all the same), the results not.
    std::fflush(stdout);
    const int out = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        toggleContinuity();  // on: the pass
        toggleContinuity();  // off again
    }
    std::fflush(stdout);
    dup2(out, 1);
    close(null);
    close(out);
    state.counters["patches"] = LargeScenePatches;
}
BENCHMARK(BM_ContinuityCommand)->Unit(benchmark::kMillisecond);

// The reference: every pair of boundary curves (four per patch) compared by
// their end points, either way round, within the pass's matching tolerance.
void BM_AllPairsEndPoints(benchmark::State& state)
{
    const int count = int(state.range(0));
    fillTable(count);
    std::vector<Vec4> ends;  // two per curve
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 1; i <= count; ++i) {
        const QuadBezier* q = static_cast<const QuadBezier*>(patches[i].object);
        const Vec4* P = q->controlPoints;
        const Vec4 corners[4] = {P[0], P[12], P[15], P[3]};  // P(0,0), P(3,0), P(3,3), P(0,3)
        for (int side = 0; side < 4; ++side) {
            ends.push_back(corners[side]);
            ends.push_back(corners[(side + 1) % 4]);
        }
        lo[0] = std::fmin(lo[0], q->xMin), lo[1] = std::fmin(lo[1], q->yMin), lo[2] = std::fmin(lo[2], q->zMin);
        hi[0] = std::fmax(hi[0], q->xMax), hi[1] = std::fmax(hi[1], q->yMax), hi[2] = std::fmax(hi[2], q->zMax);
    }
    const double tolerance =
        BoundaryMatchTolerance * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                           (hi[2] - lo[2]) * (hi[2] - lo[2]));
    auto near = [tolerance](const Vec4& a, const Vec4& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)) <=
               tolerance;
    };
    size_t pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        const size_t curves = ends.size() / 2;
        for (size_t a = 0; a < curves; ++a)
            for (size_t b = a + 1; b < curves; ++b) {
                const Vec4 &a0 = ends[2 * a], &a1 = ends[2 * a + 1], &b0 = ends[2 * b], &b1 = ends[2 * b + 1];
                pairs += (near(a0, b0) && near(a1, b1)) || (near(a0, b1) && near(a1, b0));
            }
        benchmark::DoNotOptimize(pairs);
    }
    state.SetComplexityN(count);
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_AllPairsEndPoints)->Apply(growth);

}  // namespace

BENCHMARK_MAIN();
