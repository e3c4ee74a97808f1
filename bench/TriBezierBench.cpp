// Sampling speed of triangular patches against the processor's peak.
//
// The peak: fused multiply-adds on independent vector registers (AVX2 and,
// where there is one, AVX-512), measured here on one core: two flops per lane
// of each. "peak_share" is the share of that rate the sampling reaches, with
// the flops of a sample counted from the kernel's own operations (each
// multiplication, addition, division and square root one; comparisons none)
// for a polynomial net and a regular sample:
//   the de Casteljau levels n - 1 ... 2: (L + 1)(L + 2)/2 points of four
//     components, three multiplications and two additions each (20 flops a point),
//   the last two levels (the three points of level 1 and the point): 80,
//   the frame (edges, cross product, the tangent plane's test, the unit
//     normal, the point moved back): 39,
//   the first and second derivatives from the last levels: 64,
//   K, H and the discriminant from them (the quotient rule, the fundamental
//     forms, the shape operator's entries): 156,
//   the principal curvatures and the weighted kind of the range: 11.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/Allocation.h"
#include "objects/TriBezier.h"

namespace {

double flopsPerSample(int n)
{
    double levels = 0;
    for (int L = 2; L <= n - 1; ++L)
        levels += (L + 1.0) * (L + 2.0) / 2.0;
    return 20.0 * levels + 80 + 39 + 64 + 156 + 11;
}

using Clock = std::chrono::steady_clock;

// Flops per second of `pass` (which does `flops` flops) over about 0.2 s.
template <class Pass>
double rateOf(Pass pass, double flops)
{
    long passes = 0;
    const auto start = Clock::now();
    double seconds = 0;
    while (seconds < 0.2) {
        for (int p = 0; p < 100; ++p)
            pass();
        passes += 100;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return flops * double(passes) / seconds;
}

#if defined(__x86_64__) && defined(__GNUC__)
constexpr int Rounds = 1000;

// Twelve independent chains of fused multiply-adds: more than the latency
// times the processor's multiply-add ports, so that the ports never wait.
__attribute__((target("avx2,fma"), noipa)) double fmaPass256()
{
    const __m256d a = _mm256_set1_pd(0.999999), b = _mm256_set1_pd(1e-6);
    __m256d x[12];
#pragma GCC unroll 12
    for (int k = 0; k < 12; ++k)
        x[k] = _mm256_set1_pd(1.0 + k);
    for (int r = 0; r < Rounds; ++r)
#pragma GCC unroll 12
        for (int k = 0; k < 12; ++k) {
            x[k] = _mm256_fmadd_pd(x[k], a, b);
            asm("" : "+x"(x[k]));  // kept from being computed at compile time
        }
    __m256d sum = x[0];
    for (int k = 1; k < 12; ++k)
        sum = _mm256_add_pd(sum, x[k]);
    return sum[0];
}

__attribute__((target("avx512f"), noipa)) double fmaPass512()
{
    const __m512d a = _mm512_set1_pd(0.999999), b = _mm512_set1_pd(1e-6);
    __m512d x[12];
#pragma GCC unroll 12
    for (int k = 0; k < 12; ++k)
        x[k] = _mm512_set1_pd(1.0 + k);
    for (int r = 0; r < Rounds; ++r)
#pragma GCC unroll 12
        for (int k = 0; k < 12; ++k) {
            x[k] = _mm512_fmadd_pd(x[k], a, b);
            asm("" : "+v"(x[k]));
        }
    __m512d sum = x[0];
    for (int k = 1; k < 12; ++k)
        sum = _mm512_add_pd(sum, x[k]);
    return sum[0];
}

// The best rate of the vector widths the processor has; measured again right
// after each sampling run, so that both see the same load and clock.
double fmaPeak()
{
    double best = 0, sink = 0;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        best = std::max(best, rateOf([&] { sink += fmaPass256(); }, 2.0 * 4 * 12 * Rounds));
    if (__builtin_cpu_supports("avx512f"))
        best = std::max(best, rateOf([&] { sink += fmaPass512(); }, 2.0 * 8 * 12 * Rounds));
    benchmark::DoNotOptimize(sink);
    return best;
}
#else
double fmaPeak() { return 0; }
#endif

void BM_FmaPeak(benchmark::State& state)
{
    double peak = 0;
    for (auto _ : state)
        peak = fmaPeak();
    state.counters["flops"] = peak;
}
BENCHMARK(BM_FmaPeak)->Iterations(3)->Unit(benchmark::kMillisecond);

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
    const double peak = fmaPeak();
    state.counters["samples/s"] = benchmark::Counter(samples * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["flops/sample"] = flopsPerSample(n);
    // A rate counter is divided by the elapsed time: flops per second over the peak.
    if (peak > 0)
        state.counters["peak_share"] = benchmark::Counter(
            samples * double(state.iterations()) * flopsPerSample(n) / peak, benchmark::Counter::kIsRate);
    patch.release();
}
BENCHMARK(BM_TriEvaluate)
    ->ArgNames({"degree", "level"})
    ->ArgsProduct({{3, 6, 10, 40}, {3, 5}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
