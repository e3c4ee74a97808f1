#include "geometry/Curvature.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/Report.h"
#include "geometry/Determinants.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

double weightGauss = 1.0;
double weightMean = 0.0;
double curvatureMin[CurvatureKindCount];
double curvatureMax[CurvatureKindCount];
int rangeFresh = 1;

// Kinds that have not yet seen a finite value since the range was started. A
// sample where the curvature is undefined (G = 0) must not seed the range, so
// the first finite value of each kind does.
static bool kindEmpty[CurvatureKindCount];
static int emptyKinds = CurvatureKindCount;  // how many of kindEmpty are set

void beginCurvatureRange() { rangeFresh = 1; }

void setCurvatureWeights(double wGauss, double wMean)
{
    weightGauss = wGauss;
    weightMean = wMean;
}

namespace {

// The range that recorded samples widen: the scene's, or a worker's own.
struct RangeRef {
    double* min;
    double* max;
    bool* empty;
    int* emptyKinds;
};

thread_local CurvatureRange* rangeTarget = nullptr;

// The range this thread records into, as it stands: the scene's, or a worker's own.
RangeRef targetRange()
{
    if (!rangeTarget)
        return RangeRef{curvatureMin, curvatureMax, kindEmpty, &emptyKinds};
    return RangeRef{rangeTarget->min, rangeTarget->max, rangeTarget->empty, &rangeTarget->emptyKinds};
}

// The scene's range, started anew first when it is fresh.
RangeRef sceneRange()
{
    if (rangeFresh) {
        // Kinds that never get a finite value in this range show an empty bound.
        for (int k = 0; k < CurvatureKindCount; ++k) {
            kindEmpty[k] = true;
            curvatureMin[k] = curvatureMax[k] = 0.0;
        }
        emptyKinds = CurvatureKindCount;
        rangeFresh = 0;
    }
    return targetRange();
}

inline RangeRef activeRange()
{
    if (!rangeTarget)
        return sceneRange();
    rangeTarget->recorded = true;
    return targetRange();
}

// Widens kind k by the finite values low <= high (one value: low = high).
inline void widenKind(const RangeRef& r, int k, double low, double high)
{
    if (r.empty[k]) {
        r.empty[k] = false;
        --*r.emptyKinds;
        r.min[k] = low;
        r.max[k] = high;
        return;
    }
    if (r.min[k] > low)
        r.min[k] = low;
    if (r.max[k] < high)
        r.max[k] = high;
}

}  // namespace

// Widens the range of kinds first ... first + count - 1 by values[0 ... count - 1].
static inline void widenRange(const double* values, int first, int count)
{
    const RangeRef r = activeRange();
    for (int j = 0; j < count; ++j) {
        int k = first + j;
        if (k < 0 || k >= CurvatureKindCount)
            continue;
        double v = values[j];
        // An infinite value would make the automatic bound useless for every
        // other sample, just as a NaN would.
        if (!std::isfinite(v))
            continue;
        widenKind(r, k, v, v);
    }
}

void recordCurvatureRangeInto(CurvatureRange* range) { rangeTarget = range; }

// A kind's minimum is the first of its smallest values in recording order, and
// so is the first of the patches' minima in patch order: merging the patches'
// ranges in order gives the serial result bit for bit (signed zeros included).
void mergeCurvatureRange(const CurvatureRange& range)
{
    if (!range.recorded)
        return;
    const RangeRef r = sceneRange();
    for (int k = 0; k < CurvatureKindCount; ++k)
        if (!range.empty[k])
            widenKind(r, k, range.min[k], range.max[k]);
}

void recordCurvatureRange(const double* values, int first, int count) { widenRange(values, first, count); }

// Of the range this thread records into: the scene's, or a worker's own.
CurvatureRangeState saveCurvatureRange()
{
    CurvatureRangeState state;
    const bool scene = rangeTarget == nullptr;
    const RangeRef r = targetRange();
    for (int k = 0; k < CurvatureKindCount; ++k) {
        state.min[k] = r.min[k];
        state.max[k] = r.max[k];
        state.empty[k] = r.empty[k];
    }
    state.fresh = scene ? rangeFresh : !rangeTarget->recorded;
    state.emptyKinds = *r.emptyKinds;
    return state;
}

void restoreCurvatureRange(const CurvatureRangeState& state)
{
    const bool scene = rangeTarget == nullptr;
    const RangeRef r = targetRange();
    for (int k = 0; k < CurvatureKindCount; ++k) {
        r.min[k] = state.min[k];
        r.max[k] = state.max[k];
        r.empty[k] = state.empty[k];
    }
    *r.emptyKinds = state.emptyKinds;
    if (scene)
        rangeFresh = state.fresh;
    else
        rangeTarget->recorded = !state.fresh;
}

void recordCurvatureSample(const CurvatureRecord& r)
{
    const double V = weightGauss * r.gauss + weightMean * (r.mean * r.mean);
    const double values[4] = {r.gauss, r.mean, r.maxPrincipal, r.minPrincipal};
    widenRange(&V, WeightedCurvature, 1);
    widenRange(values, GaussCurvature, 4);
}

// The arithmetic below is written once for a number type T: double for one
// sample, or four doubles (one sample per lane) for evaluateCurvatureLanes4.
// Both perform the same operations in the same order, so a sample's values are
// the same bit for bit either way.

double det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
            double a33)
{
    return det3Of(a11, a12, a13, a21, a22, a23, a31, a32, a33);
}

double det4(const double m[16]) { return expandFirstRow(m, minors3x4(m + 4, m + 8, m + 12)); }

static inline double squareRoot(double x) { return std::sqrt(x); }

#if defined(__SSE2__)
using Pair = double __attribute__((vector_size(16)));  // two lanes, for the square root

static inline Pair squareRoot(Pair x) { return Pair(_mm_sqrt_pd(__m128d(x))); }

using Lanes4 = CurvatureLanes4;
#pragma GCC diagnostic ignored "-Wpsabi"  // Lanes4 passes by value within this file only

// Comparisons of Lanes4 give a lane of all ones where they hold.
using Mask4 = long long __attribute__((vector_size(32)));

__attribute__((always_inline)) static inline Lanes4 select4(Mask4 m, Lanes4 a, Lanes4 b)
{
    return Lanes4((Mask4(a) & m) | (Mask4(b) & ~m));
}
__attribute__((always_inline)) static inline Mask4 select4(Mask4 m, Mask4 a, Mask4 b) { return (a & m) | (b & ~m); }
__attribute__((always_inline)) static inline Lanes4 absolute(Lanes4 x)
{
    const long long magnitude = 0x7fffffffffffffffLL;
    return Lanes4(Mask4(x) & Mask4{magnitude, magnitude, magnitude, magnitude});
}
// As std::isfinite: neither infinite nor a NaN.
__attribute__((always_inline)) static inline Mask4 finite(Lanes4 x) { return absolute(x) <= DBL_MAX; }
__attribute__((always_inline)) static inline bool anyOf(Mask4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
__attribute__((always_inline)) static inline bool allOf(Mask4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// Two halves: correctly rounded either way, and built without AVX too.
__attribute__((always_inline)) static inline Lanes4 squareRoot(Lanes4 x)
{
    const Pair low = squareRoot(Pair{x[0], x[1]}), high = squareRoot(Pair{x[2], x[3]});
    return Lanes4{low[0], low[1], high[0], high[1]};
}
#endif

template <class T>
struct GaussMean {
    T K, H;
    // The discriminant (k1 - k2)^2 / 4 as D / S^2, from the shape operator's
    // entries rather than as H^2 - K, which cancels near umbilics.
    T D, S;
};

// K and H from the homogeneous point and derivatives (x, y, z, w each), by
// the Euclidean surface S = P / w and its derivatives (the quotient rule)
// and the fundamental forms. (Determinants of the homogeneous rows lose
// digits next to a collapsed edge, where one derivative is short.)
// Inlined even into the AVX2 variant below, which the compiler would not do.
template <class T>
__attribute__((always_inline)) static inline GaussMean<T> gaussMean(const T* P, const T* Pu, const T* Pv,
                                                                    const T* Puu, const T* Puv, const T* Pvv)
{
    const T one = T{} + 1.0, two = T{} + 2.0;
    const T r = one / P[3];
    const T wu = Pu[3], wv = Pv[3], wuu = Puu[3], wuv = Puv[3], wvv = Pvv[3];
    T S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    for (int c = 0; c < 3; ++c) {
        S[c] = P[c] * r;
        Su[c] = (Pu[c] - wu * S[c]) * r;
        Sv[c] = (Pv[c] - wv * S[c]) * r;
        Suu[c] = (Puu[c] - two * wu * Su[c] - wuu * S[c]) * r;
        Suv[c] = (Puv[c] - wu * Sv[c] - wv * Su[c] - wuv * S[c]) * r;
        Svv[c] = (Pvv[c] - two * wv * Sv[c] - wvv * S[c]) * r;
    }
    // n = S_u x S_v; L, M, N are the second fundamental form times |n|.
    const T nx = Su[1] * Sv[2] - Su[2] * Sv[1], ny = Su[2] * Sv[0] - Su[0] * Sv[2], nz = Su[0] * Sv[1] - Su[1] * Sv[0];
    const T G2 = nx * nx + ny * ny + nz * nz;  // E G - F^2
    const T E = Su[0] * Su[0] + Su[1] * Su[1] + Su[2] * Su[2];
    const T F = Su[0] * Sv[0] + Su[1] * Sv[1] + Su[2] * Sv[2];
    const T G = Sv[0] * Sv[0] + Sv[1] * Sv[1] + Sv[2] * Sv[2];
    const T L = Suu[0] * nx + Suu[1] * ny + Suu[2] * nz;
    const T M = Suv[0] * nx + Suv[1] * ny + Suv[2] * nz;
    const T N = Svv[0] * nx + Svv[1] * ny + Svv[2] * nz;
    const T K = (L * N - M * M) / (G2 * G2);
    // H with respect to the normal along S_v x S_u.
    const T root = squareRoot(G2 * G2 * G2);
    const T H = (two * F * M - E * N - G * L) / (two * root);
    // The shape operator is -1 / |n|^3 times adj(I) II, I = (E F; F G) and
    // II = (L M; M N); its entries' differences vanish at an umbilic, so the
    // discriminant ((t11 - t22)/2)^2 + t12 t21 keeps its digits there.
    const T t11 = G * L - F * M, t22 = E * N - F * M;
    const T t12 = G * M - F * N, t21 = E * M - F * L;
    const T half = (t11 - t22) * 0.5;
    const T D = half * half + t12 * t21;
    return GaussMean<T>{K, H, D, root};
}

// The principal curvatures from K, H and the root of the discriminant: the
// one of H's sign as H + sign(H) root, the other as K over it, so that
// neither cancels. K carries a rounding of a few units of the larger one
// squared (L N and M^2 cancel where a direction is flat), so a smaller value
// below that is 0; where K does not match (K > H^2 by rounding), the smaller
// is kept from passing the larger.
static inline double smallerOf(double K, double larger)
{
    if (larger == 0)
        return 0.0;
    const double k = K / larger;
    return std::fabs(k) <= 8 * DBL_EPSILON * std::fabs(larger) ? 0.0 : k;
}

static inline void principalCurvatures(double K, double H, double root, double* kMax, double* kMin)
{
    if (H >= 0) {
        *kMax = H + root;
        *kMin = smallerOf(K, *kMax);
        if (!(*kMin <= *kMax) && std::isfinite(*kMin))
            *kMin = *kMax;
    } else {
        *kMin = H - root;
        *kMax = smallerOf(K, *kMin);
        if (!(*kMax >= *kMin) && std::isfinite(*kMax))
            *kMax = *kMin;
    }
}

// The root of the discriminant D / S^2 (0 where rounding makes D negative);
// lane by lane below with the same operations.
static inline double discriminantRoot(double D, double S) { return std::sqrt(D > 0 ? D : 0.0) / S; }

// Widens the tracked range of all five kinds by one finished record.
__attribute__((always_inline)) static inline void trackRecord(const CurvatureRecord& r)
{
    const double K = r.gauss, H = r.mean;
    double V = weightGauss * K + weightMean * (H * H);
    // The common case, once every kind has its first value: five finite values
    // only widen the range.
    const double values[CurvatureKindCount] = {K, H, r.maxPrincipal, r.minPrincipal, V};
    const RangeRef range = activeRange();
    if (*range.emptyKinds == 0 && std::isfinite(K) && std::isfinite(H) && std::isfinite(r.maxPrincipal) &&
        std::isfinite(r.minPrincipal) && std::isfinite(V)) {
        for (int k = 0; k < CurvatureKindCount; ++k) {
            range.min[k] = range.min[k] > values[k] ? values[k] : range.min[k];
            range.max[k] = range.max[k] < values[k] ? values[k] : range.max[k];
        }
        return;
    }
    widenRange(values, GaussCurvature, CurvatureKindCount);
}

// The principal curvatures, the record and the tracked range of one sample
// from K, H and the root of the discriminant. Where H^2 - K < -1e-7 the data
// disagree beyond rounding, which is said.
__attribute__((always_inline)) static inline void finishSample(double K, double H, double root,
                                                               CurvatureRecord& out)
{
    const double d = H * H - K;
    if (d < -1e-7)
        report("[krv] disc %f H %f \n", d, H);
    double kMax, kMin;
    principalCurvatures(K, H, root, &kMax, &kMin);
    out = CurvatureRecord{K, H, kMax, kMin};
    trackRecord(out);
}

void finishCurvature(double K, double H, CurvatureRecord& out, RangeUse use)
{
    const double d = H * H - K;
    finishCurvature(K, H, d >= 0.0 ? std::sqrt(d) : 0.0, out, use);
}

void finishCurvature(double K, double H, double root, CurvatureRecord& out, RangeUse use)
{
    if (use == RangeUse::Track) {
        finishSample(K, H, root, out);
        return;
    }
    double kMax, kMin;
    principalCurvatures(K, H, root, &kMax, &kMin);
    out = CurvatureRecord{K, H, kMax, kMin};
}

void trackCurvature(const CurvatureRecord& record) { trackRecord(record); }

double evaluateCurvature(const Vec4& point, const DerivativeTable& table, CurvatureRecord& out)
{
    GaussMean<double> r = gaussMean(&point.x, &table[0][1].x, &table[1][0].x, &table[0][2].x, &table[1][1].x,
                                    &table[2][0].x);
    finishCurvature(r.K, r.H, discriminantRoot(r.D, r.S), out, RangeUse::Track);
    return r.K;
}

CurvatureRecord curvatureAt(const Vec4& point, const DerivativeTable& table)
{
    GaussMean<double> r = gaussMean(&point.x, &table[0][1].x, &table[1][0].x, &table[0][2].x, &table[1][1].x,
                                    &table[2][0].x);
    CurvatureRecord out;
    finishCurvature(r.K, r.H, discriminantRoot(r.D, r.S), out, RangeUse::Leave);
    return out;
}

#if defined(__SSE2__)

// Built twice, the AVX2 variant chosen at run time where the processor has it
// (no fused multiply-add in either, so both give the same bits).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void evaluateCurvatureLanes4(const DerivativeLanes4& lanes, CurvatureRecord* const out[4])
{
    GaussMean<Lanes4> r = gaussMean(&lanes.P.x, &lanes.Pu.x, &lanes.Pv.x, &lanes.Puu.x, &lanes.Puv.x, &lanes.Pvv.x);
    const Lanes4 zero{0.0, 0.0, 0.0, 0.0};
    // D > 0 ? D : 0, a NaN D giving 0 as for one sample.
    const Lanes4 root = squareRoot(select4(r.D > zero, r.D, zero)) / r.S;
    const Lanes4 K = r.K, H = r.H;
    // A sample to be reported goes the way of one sample, and so do the others
    // of its four, in order.
    if (anyOf(H * H - K < -1e-7)) {
        for (int j = 0; j < 4; ++j)
            finishSample(K[j], H[j], root[j], *out[j]);
        return;
    }
    // principalCurvatures lane by lane: both branches, then the one of H's sign.
    const Mask4 positive = H >= zero;
    const Lanes4 larger = select4(positive, H + root, H - root);
    const Lanes4 k = K / larger;
    Lanes4 smaller = select4((larger == zero) | (absolute(k) <= 8 * DBL_EPSILON * absolute(larger)), zero, k);
    const Mask4 passes = select4(positive, Mask4(~(smaller <= larger)), Mask4(~(smaller >= larger)));
    smaller = select4(passes & finite(smaller), larger, smaller);
    const Lanes4 kMax = select4(positive, larger, smaller), kMin = select4(positive, smaller, larger);
    for (int j = 0; j < 4; ++j)
        *out[j] = CurvatureRecord{K[j], H[j], kMax[j], kMin[j]};
    // trackRecord of the four in order; where every kind has its first value
    // and all values are finite, each kind's first smallest and first largest
    // of the four widen the range, as the four one after another would.
    const Lanes4 V = weightGauss * K + weightMean * (H * H);
    const RangeRef range = activeRange();
    if (*range.emptyKinds != 0 || !allOf(finite(K) & finite(H) & finite(kMax) & finite(kMin) & finite(V))) {
        for (int j = 0; j < 4; ++j)
            trackRecord(*out[j]);
        return;
    }
    const Lanes4 values[CurvatureKindCount] = {K, H, kMax, kMin, V};
    for (int c = 0; c < CurvatureKindCount; ++c) {
        double low = values[c][0], high = values[c][0];
        for (int j = 1; j < 4; ++j) {
            low = low > values[c][j] ? values[c][j] : low;
            high = high < values[c][j] ? values[c][j] : high;
        }
        range.min[c] = range.min[c] > low ? low : range.min[c];
        range.max[c] = range.max[c] < high ? high : range.max[c];
    }
}

#endif
