// Sampling speed of triangular patches against an arithmetic bound.
//
// The bound: the de Casteljau takes about 20 n^3 / 6 flops per sample (five per
// component per combination), the frame and the curvature about 150 more. At
// the flop rate of a plain multiply-add loop measured here, that gives the
// samples per second a patch could reach; "bound_ratio" is the share reached.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "base/Allocation.h"
#include "objects/TriBezier.h"

namespace {

constexpr int MaddLength = 1024;  // two arrays of 8 KB: in the first-level cache
// One block with a gap, so that x and y never sit a multiple of 4 KB apart (a
// store to y would then stall the loads of x and halve the measured rate).
struct alignas(64) MaddArrays {
    double x[MaddLength];
    double gap[40];
    double y[MaddLength];
} madd;
double* const maddX = madd.x;
double* const maddY = madd.y;

// y = a y + x over the arrays: two flops per element. Not inlined, so that both
// measurements below run the same machine code.
__attribute__((noinline)) void multiplyAddPass(double a)
{
    for (int i = 0; i < MaddLength; ++i)
        maddY[i] = a * maddY[i] + maddX[i];
    benchmark::ClobberMemory();
}

// Flops per second of multiplyAddPass over about 0.1 s. Measured again right
// after each sampling run, so that both see the same machine load and clock.
double multiplyAddRate()
{
    for (int i = 0; i < MaddLength; ++i) {
        maddX[i] = 1e-3 * i;
        maddY[i] = 1.0;
    }
    using Clock = std::chrono::steady_clock;
    long passes = 0;
    auto start = Clock::now();
    double seconds = 0;
    while (seconds < 0.1) {
        for (int p = 0; p < 1000; ++p)
            multiplyAddPass(0.5);
        passes += 1000;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return 2.0 * MaddLength * double(passes) / seconds;
}

void BM_MultiplyAdd(benchmark::State& state)
{
    for (auto _ : state)
        multiplyAddPass(0.5);
    state.counters["flops"] = benchmark::Counter(2.0 * MaddLength * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MultiplyAdd);

// A smooth, gently curved net of degree n (a paraboloid with small noise), so
// that no sample is numerically inconsistent.
void fillNet(TriBezier& patch, int n)
{
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    patch.degree = n;
    patch.pointCount = triPointCount(n);
    patch.controlPoints = allocVec4s(size_t(patch.pointCount));
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            double x = double(j) / n, y = double(k) / n;
            patch.controlPoints[triIndex(k, j, n)] = Vec4{x, y, 0.25 * (x * x + y * y) + noise(rng), 1.0};
        }
}

void BM_TriEvaluate(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int level = int(state.range(1));
    TriBezier patch;
    fillNet(patch, n);
    const double samples = double(TriBezier::sampleCount(1 << level));
    for (auto _ : state) {
        patch.evaluate(level);
        benchmark::DoNotOptimize(patch.samplePoints);
        patch.releaseSamples();  // the next evaluation starts from the net
    }
    const double rate = multiplyAddRate();
    const double flopsPerSample = 20.0 * n * n * n / 6.0 + 150.0;
    state.counters["samples/s"] = benchmark::Counter(samples * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    const double boundRate = rate / flopsPerSample;
    state.counters["bound_samples/s"] = boundRate;
    // A rate counter is divided by the elapsed time: samples per second over the bound.
    state.counters["bound_ratio"] = benchmark::Counter(samples * double(state.iterations()) / boundRate,
                                                       benchmark::Counter::kIsRate);
    patch.release();
}
BENCHMARK(BM_TriEvaluate)
    ->ArgNames({"degree", "level"})
    ->ArgsProduct({{3, 6, 10, 40}, {3, 5}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
