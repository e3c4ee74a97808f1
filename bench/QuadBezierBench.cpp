// Sampling speed of tensor-product patches: evaluate (derivative sums at each
// sample, frames, curvature) on 2000 bicubic and 2000 rational biquadratic patches at
// levels 3 and 5; "samples" is the rate of sample points, each with its normal
// and curvature record. 2000 sphere octants, whose pole edges (a ninth of the
// samples at level 3, a 33rd at level 5) take the limit path, show what
// degenerate samples cost against the regular rational biquadratics. Open
// CASCADE's surface properties at the bicubics' samples are the peer.
//
//   quad_bezier_bench --write-scene FILE   writes the 6499-patch bicubic scene
//                                          for a timed run of the program:
//   /usr/bin/time -v ondrix FILE -subst 5

#include <benchmark/benchmark.h>

#include <GeomLProp_SLProps.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BicubicScene.h"
#include "base/Allocation.h"
#include "objects/QuadBezier.h"

namespace {

constexpr int PatchCount = 2000;

// A profile (rho, z, weight per point) turned a quarter about z as a rational
// biquadratic, rotated per patch.
std::vector<Vec4> quarterTurn(const double profile[3][3], int patch)
{
    const double h = std::sqrt(0.5);
    const double turn[3][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}};  // x, y, weight
    const double a = 0.001 * patch, c = std::cos(a), s = std::sin(a);
    std::vector<Vec4> net;
    for (int i = 0; i < 3; ++i)
        for (const auto& q : turn) {
            const double* p = profile[i];
            double w = p[2] * q[2];
            double x = p[0] * q[0], y = p[0] * q[1];
            net.push_back(Vec4{w * (c * x - s * y), w * (s * x + c * y), w * p[1], w});
        }
    return net;
}

// A quarter of a torus band: the circle of the tube (radius 1) about the
// circle of radius 3.
std::vector<Vec4> rationalNet(int patch)
{
    const double r = 1, R = 3, h = std::sqrt(0.5);
    const double tube[3][3] = {{R + r, 0, 1}, {R + r, r, h}, {R, r, 1}};
    return quarterTurn(tube, patch);
}

// An octant of the unit sphere, its row i = 2 collapsed into the pole.
std::vector<Vec4> octantNet(int patch)
{
    const double h = std::sqrt(0.5);
    const double meridian[3][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}};
    return quarterTurn(meridian, patch);
}

enum PatchSet { Bicubics, TorusPieces, Octants };

std::vector<QuadBezier*> makePatches(PatchSet set)
{
    std::vector<QuadBezier*> patches;
    for (int p = 0; p < PatchCount; ++p) {
        std::vector<Vec4> net = set == Bicubics ? bicubicNet(p, 50) : set == TorusPieces ? rationalNet(p) : octantNet(p);
        auto* patch = new QuadBezier;
        patch->degreeU = patch->degreeV = set == Bicubics ? 3 : 2;
        patch->pointCount = int(net.size());
        patch->controlPoints = allocVec4s(net.size());
        std::memcpy(patch->controlPoints, net.data(), net.size() * sizeof(Vec4));
        patches.push_back(patch);
    }
    return patches;
}

void evaluateAll(benchmark::State& state, PatchSet set)
{
    static std::vector<QuadBezier*> patches[3] = {makePatches(Bicubics), makePatches(TorusPieces),
                                                  makePatches(Octants)};
    const int level = int(state.range(0));
    const double samplesPerPass = double(PatchCount) * ((1 << level) + 1) * ((1 << level) + 1);
    for (auto _ : state)
        for (QuadBezier* patch : patches[set]) {
            patch->evaluate(level);
            benchmark::DoNotOptimize(patch->sampleCurvatures);
            patch->releaseSamples();  // the next evaluation starts from the net
        }
    state.counters["samples"] = benchmark::Counter(samplesPerPass * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_Bicubic(benchmark::State& state) { evaluateAll(state, Bicubics); }
void BM_RationalBiquadratic(benchmark::State& state) { evaluateAll(state, TorusPieces); }
void BM_SphereOctant(benchmark::State& state) { evaluateAll(state, Octants); }

// The peer per core: Open CASCADE's surface properties (point, normal, K, H
// and the principal curvatures, GeomLProp_SLProps) at the same samples of the
// same bicubic nets, one Geom_BezierSurface a patch built outside the timing.
void BM_OpenCascadeBicubic(benchmark::State& state)
{
    static std::vector<Handle(Geom_BezierSurface)> surfaces = [] {
        std::vector<Handle(Geom_BezierSurface)> out;
        for (int p = 0; p < PatchCount; ++p) {
            const std::vector<Vec4> net = bicubicNet(p, 50);
            TColgp_Array2OfPnt poles(1, 4, 1, 4);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    const Vec4& q = net[size_t(i * 4 + j)];
                    poles(i + 1, j + 1) = gp_Pnt(q.x, q.y, q.z);
                }
            out.push_back(new Geom_BezierSurface(poles));
        }
        return out;
    }();
    const int level = int(state.range(0)), N = 1 << level;
    const double samplesPerPass = double(PatchCount) * (N + 1) * (N + 1);
    for (auto _ : state)
        for (const Handle(Geom_BezierSurface)& surface : surfaces) {
            GeomLProp_SLProps props(surface, 2, 1e-12);
            for (int s = 0; s <= N; ++s)
                for (int t = 0; t <= N; ++t) {
                    props.SetParameters(double(s) / N, double(t) / N);
                    benchmark::DoNotOptimize(props.Value());
                    if (props.IsNormalDefined())
                        benchmark::DoNotOptimize(props.Normal());
                    if (props.IsCurvatureDefined()) {
                        benchmark::DoNotOptimize(props.GaussianCurvature());
                        benchmark::DoNotOptimize(props.MeanCurvature());
                        benchmark::DoNotOptimize(props.MaxCurvature());
                        benchmark::DoNotOptimize(props.MinCurvature());
                    }
                }
        }
    state.counters["samples"] = benchmark::Counter(samplesPerPass * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Bicubic)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCascadeBicubic)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RationalBiquadratic)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereOctant)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// 6499 bicubic patches (kind 5) of bicubicHeight on 83 x 79 cells.
void writeScene(const char* path)
{
    std::FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        return;
    }
    std::fprintf(f, "group 0 bicubic\n");
    for (int p = 0; p < LargeScenePatches; ++p) {
        std::fprintf(f, "5 3 3\n");
        for (const Vec4& q : bicubicNet(p, LargeSceneColumns))
            std::fprintf(f, "%.17g %.17g %.17g\n", q.x, q.y, q.z);
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-scene") == 0) {
        writeScene(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
