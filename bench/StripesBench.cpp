#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "interrogation/Needles.h"
#include "interrogation/Stripes.h"

// The per-corner cost of the stripe parameters and the per-sample cost of the
// section filter, which every rebuild pays for every polygon corner and sample.

namespace {

// Corners on a unit sphere, with their normals, in general position to the light line.
struct Corners {
    std::vector<Vec4> points, normals;
    explicit Corners(int n)
    {
        for (int i = 0; i < n; ++i) {
            const double a = 0.001 + 6.2 * i / n, b = 0.3 + 2.5 * ((i * 37) % n) / n;
            Vec4 p{std::sin(b) * std::cos(a), std::sin(b) * std::sin(a), std::cos(b), 1};
            points.push_back(p);
            normals.push_back(Vec4{p.x, p.y, p.z, 0});
        }
    }
};

const Vec4 lightPoint{0.1, -0.2, 40, 1}, lightDirection{0, 1, 0, 0};

void parameters(benchmark::State& state, int mode)
{
    Corners c(4096);
    double sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < c.points.size(); ++i)
            sum += mode ? reflectionParameter(&c.points[i], &c.normals[i], &lightPoint, &lightDirection)
                        : highlightParameter(&c.points[i], &c.normals[i], &lightPoint, &lightDirection);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.points.size()));
}

void BM_HighlightParameter(benchmark::State& state) { parameters(state, 0); }
void BM_ReflectionParameter(benchmark::State& state) { parameters(state, 1); }

void BM_ToObjectSpace(benchmark::State& state)
{
    const double m[16] = {0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 0, 0, 1, 0, 0.5, -1, 2, 1};
    for (auto _ : state) {
        Vec4 v{0, 0, 40, 1};
        toObjectSpace(m, &v);
        benchmark::DoNotOptimize(v);
    }
}

// Samples of a level-5 patch (33 x 33) against `range(0)` planes, none of which
// holds the sample, so every plane is tried.
void BM_OutsideSections(benchmark::State& state)
{
    const int planes = int(state.range(0));
    std::vector<double> p(4 * size_t(planes)), w(size_t(planes), 1e-6);
    for (int i = 0; i < planes; ++i) {
        p[4 * i] = 1;
        p[4 * i + 3] = 100 + i;
    }
    clipPlanes = p.data();
    clipWidths = w.data();
    clipPlaneCount = planes;
    Corners c(33 * 33);
    int kept = 0;
    for (auto _ : state) {
        for (const Vec4& s : c.points)
            kept += !outsideSections(&s);
        benchmark::DoNotOptimize(kept);
    }
    clipPlaneCount = 0;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.points.size()));
}

}  // namespace

BENCHMARK(BM_HighlightParameter);
BENCHMARK(BM_ReflectionParameter);
BENCHMARK(BM_ToObjectSpace);
BENCHMARK(BM_OutsideSections)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK_MAIN();
