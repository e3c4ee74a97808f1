#include "objects/TriBezier.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/Allocation.h"
#include "base/Fatal.h"
#include "base/Report.h"
#include "geometry/Curvature.h"
#include "geometry/CurvatureLimit.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Needles.h"
#include "interrogation/Stripes.h"
#include "objects/NumberInput.h"
#include "objects/SampleDrawing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int triPointCount(int d)
{
    if (d < 0)
        return 0;
    size_t count = checkedProduct(size_t(d) + 1, size_t(d) + 2) / 2;
    if (count > size_t(INT_MAX))
        outOfMemory();
    return int(count);
}

size_t TriBezier::sampleCount(int N) { return checkedProduct(size_t(N) + 1, size_t(N) + 2) / 2; }

// t1 a + t2 b + t3 c over all four components, in this order of terms.
static inline Vec4 blend(double t1, const Vec4& a, double t2, const Vec4& b, double t3, const Vec4& c)
{
    return Vec4{t1 * a.x + t2 * b.x + t3 * c.x, t1 * a.y + t2 * b.y + t3 * c.y, t1 * a.z + t2 * b.z + t3 * c.z,
                t1 * a.w + t2 * b.w + t3 * c.w};
}

// In ascending order every entry is read before it is overwritten: the entry
// written at (k, j) of degree L reads (k, j), (k, j + 1) and (k + 1, j) of
// degree L + 1, which lie k, k + 1 and L + 2 places further on.
void triStep(Vec4* W, int L, double t1, double t2, double t3)
{
    for (int k = 0; k <= L; ++k) {
        Vec4* out = W + triIndex(k, 0, L);
        const Vec4* row = W + triIndex(k, 0, L + 1);
        const Vec4* next = W + triIndex(k + 1, 0, L + 1);
        for (int j = 0; j <= L - k; ++j)
            out[j] = blend(t1, row[j], t2, row[j + 1], t3, next[j]);
    }
}

TriSampling prepareTriSampling(const Vec4* controlPoints, int n)
{
    TriSampling q;
    q.n = n;
    const int count = triPointCount(n);
    q.origin = patchOrigin(controlPoints, count);
    q.net = allocVec4s(size_t(count));
    shiftNet(controlPoints, count, q.origin.centre, q.net);
    // n - 1 de Casteljau levels and the quotient.
    q.planeFactor = tangentPlaneFactor(pointError(q.origin, n));
    q.partialError = homogeneousPointError(q.origin, n);
    return q;
}

void releaseTriSampling(TriSampling& q)
{
    freeArray(q.net);
    q.net = nullptr;
}

// The partial derivatives along u = e1 - e3 and v = e2 - e3 at the weights t
// up to `order`, through the blossom: the net reduced at t to degree a + b,
// then a difference steps along u and b along v, times n!/(n - a - b)!. Each
// with its error bound (the factor times 2^(a+b) point errors).
static void triPartials(const Vec4* net, int n, const Vec4& pointError, double t1, double t2, double t3, int order,
                        PartialDerivatives& D)
{
    D.order = order;
    const int top = n < order ? n : order;
    for (int a = 0; a <= order; ++a)
        for (int b = 0; a + b <= order; ++b)
            D.d[a][b] = D.error[a][b] = Vec4{0, 0, 0, 0};
    Vec4 W[TriWorkingNetSize];
    std::memcpy(W, net, size_t(triPointCount(n)) * sizeof(Vec4));
    for (int L = n - 1; L >= top; --L)
        triStep(W, L, t1, t2, t3);
    Vec4 V[(LimitPartialOrder + 1) * (LimitPartialOrder + 2) / 2];
    for (int a = 0; a <= top; ++a)
        for (int b = 0; a + b <= top; ++b) {
            std::memcpy(V, W, size_t(triPointCount(top)) * sizeof(Vec4));
            int L = top - 1;
            for (; L >= a + b; --L)
                triStep(V, L, t1, t2, t3);
            for (int i = 0; i < a; ++i, --L)
                triStep(V, L, 1.0, 0.0, -1.0);
            for (int i = 0; i < b; ++i, --L)
                triStep(V, L, 0.0, 1.0, -1.0);
            const double f = derivativeFactor(n, a + b), bound = f * std::ldexp(1.0, a + b);
            D.d[a][b] = Vec4{f * V[0].x, f * V[0].y, f * V[0].z, f * V[0].w};
            const Vec4& e = pointError;
            D.error[a][b] = Vec4{bound * e.x, bound * e.y, bound * e.z, bound * e.w};
        }
}

void triLimitAt(const Vec4* net, int n, const Vec4& pointError, double t1, double t2, double t3, RangeUse use,
                Vec4* normal, CurvatureRecord& record)
{
    PartialDerivatives D;
    triPartials(net, n, pointError, t1, t2, t3, FirstLimitPartialOrder, D);
    // A domain direction (d1, d2, d3), d1 + d2 + d3 = 0, is d1 u + d2 v.
    double du = 1.0 / 3 - t1, dv = 1.0 / 3 - t2;
    const double longer = std::max({std::fabs(du), std::fabs(dv), std::fabs(du + dv)});
    if (longer == 0.0)
        du = dv = 1.0;
    else
        du /= longer, dv /= longer;
    if (!evaluateCurvatureLimit(D, du, dv, use, normal, record)) {
        triPartials(net, n, pointError, t1, t2, t3, LimitPartialOrder, D);
        evaluateCurvatureLimit(D, du, dv, use, normal, record);
    }
}

// x / 1 is x: polynomial nets skip the divisions and still get the quotients' bits.
static inline double quotient(double x, double w) { return w == 1.0 ? x : x / w; }

// The sample from the points of the last two de Casteljau levels: `top` is
// the net of degree 2 ((2,0,0), (1,1,0), (0,2,0), (1,0,1), (0,1,1), (0,0,2)),
// or for n = 1 the net of degree 1 ((1,0,0), (0,1,0), (0,0,1)).
static void frameFromTop(const TriSampling& q, const Vec4* top, double t1, double t2, double t3, Vec4* point,
                         Vec4* normal, CurvatureRecord* record)
{
    const int n = q.n;
    Vec4 b1[3];
    if (n == 1) {
        b1[0] = top[0], b1[1] = top[1], b1[2] = top[2];
    } else {
        b1[0] = blend(t1, top[0], t2, top[1], t3, top[3]);
        b1[1] = blend(t1, top[1], t2, top[2], t3, top[4]);
        b1[2] = blend(t1, top[3], t2, top[4], t3, top[5]);
    }
    const Vec4 R = blend(t1, b1[0], t2, b1[1], t3, b1[2]);
    const Vec4& o = q.origin.centre;
    *point = Vec4{quotient(R.x, R.w) + o.x, quotient(R.y, R.w) + o.y, quotient(R.z, R.w) + o.z, quotient(R.w, R.w)};

    bool regular = R.w != 0.0 && b1[0].w != 0.0 && b1[1].w != 0.0 && b1[2].w != 0.0;
    if (regular) {
        // The level-1 points span the tangent plane: edges from (0,0,1) along u and v.
        const Vec4 &a = b1[0], &b = b1[1], &c = b1[2];
        const double cx = quotient(c.x, c.w), cy = quotient(c.y, c.w), cz = quotient(c.z, c.w);
        const double e1x = quotient(a.x, a.w) - cx, e1y = quotient(a.y, a.w) - cy, e1z = quotient(a.z, a.w) - cz;
        const double e2x = quotient(b.x, b.w) - cx, e2y = quotient(b.y, b.w) - cy, e2z = quotient(b.z, b.w) - cz;
        const double nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        const double n2 = nx * nx + ny * ny + nz * nz;
        regular = !tangentPlaneLost(n2, e1x * e1x + e1y * e1y + e1z * e1z, e2x * e2x + e2y * e2y + e2z * e2z,
                                    q.planeFactor);
        const double l = std::sqrt(n2);
        *normal = Vec4{nx / l, ny / l, nz / l, 0.0};
    }
    if (!regular) {
        triLimitAt(q.net, q.n, q.partialError, t1, t2, t3, RangeUse::Track, normal, *record);
        return;
    }

    DerivativeTable D;
    const double d1 = n;
    D[0][1] = Vec4{d1 * (b1[0].x - b1[2].x), d1 * (b1[0].y - b1[2].y), d1 * (b1[0].z - b1[2].z),
                   d1 * (b1[0].w - b1[2].w)};
    D[1][0] = Vec4{d1 * (b1[1].x - b1[2].x), d1 * (b1[1].y - b1[2].y), d1 * (b1[1].z - b1[2].z),
                   d1 * (b1[1].w - b1[2].w)};
    if (n >= 2) {
        const double d2 = double(n) * double(n - 1);
        const Vec4 *p = top;
        D[0][2] = Vec4{d2 * (p[0].x - 2.0 * p[3].x + p[5].x), d2 * (p[0].y - 2.0 * p[3].y + p[5].y),
                       d2 * (p[0].z - 2.0 * p[3].z + p[5].z), d2 * (p[0].w - 2.0 * p[3].w + p[5].w)};
        D[2][0] = Vec4{d2 * (p[2].x - 2.0 * p[4].x + p[5].x), d2 * (p[2].y - 2.0 * p[4].y + p[5].y),
                       d2 * (p[2].z - 2.0 * p[4].z + p[5].z), d2 * (p[2].w - 2.0 * p[4].w + p[5].w)};
        D[1][1] = Vec4{d2 * (p[1].x - p[3].x - p[4].x + p[5].x), d2 * (p[1].y - p[3].y - p[4].y + p[5].y),
                       d2 * (p[1].z - p[3].z - p[4].z + p[5].z), d2 * (p[1].w - p[3].w - p[4].w + p[5].w)};
    } else {
        D[0][2] = D[2][0] = D[1][1] = Vec4{0.0, 0.0, 0.0, 0.0};
    }
    evaluateCurvature(R, D, *record);
}

void triSampleFrame(const TriSampling& q, double t1, double t2, double t3, Vec4* point, Vec4* normal,
                    CurvatureRecord* record)
{
    const int n = q.n;
    if (n <= 2) {
        frameFromTop(q, q.net, t1, t2, t3, point, normal, record);
        return;
    }
    Vec4 W[TriWorkingNetSize];
    std::memcpy(W, q.net, size_t(triPointCount(n)) * sizeof(Vec4));
    for (int L = n - 1; L >= 2; --L)
        triStep(W, L, t1, t2, t3);
    frameFromTop(q, W, t1, t2, t3, point, normal, record);
}

#if defined(__SSE2__) && defined(__GNUC__)
namespace {

// Four samples at once, lane k of every vector holding sample k: the de
// Casteljau levels, the frame and the curvature run component by component
// across the four (one AVX instruction per operation, two SSE2 ones
// otherwise), with no regrouping between them; the first level reads the
// control net in place of a copy. At low degrees a sample's time went into
// the frame and the curvature, at high ones into the levels. Every operation
// is the one of triSampleFrame, lane by lane and in its order: the same bits.
using Lanes4 = CurvatureLanes4;

// Lanes4 pass between functions of this file only, never across its boundary,
// so that their calling convention differs with and without AVX is harmless.
// (The compiler reports it at the end of the file: the setting stays.)
#pragma GCC diagnostic ignored "-Wpsabi"

using FourPoint = Lanes4[4];  // x, y, z, w of the four samples' entry of the working net

inline Lanes4 squareRoot(Lanes4 x)
{
    const __m128d low = _mm_sqrt_pd(__m128d{x[0], x[1]}), high = _mm_sqrt_pd(__m128d{x[2], x[3]});
    return Lanes4{low[0], low[1], high[0], high[1]};
}

template <class Mask>
inline bool anyLane(const Mask& mask)
{
    return mask[0] || mask[1] || mask[2] || mask[3];
}

// triStep for the four samples, reading component c of entry p through
// `at(p, c)` and writing W. The first level may read the control net itself.
template <class Source>
__attribute__((always_inline)) inline void fourStep(FourPoint* W, int L, Lanes4 t1, Lanes4 t2, Lanes4 t3,
                                                    Source at)
{
    // Row k starts at `out` in degree L and at `row` in degree L + 1; row k + 1
    // of degree L + 1 at `next`.
    for (int k = 0, out = 0, row = 0, next = L + 2; k <= L; out += L + 1 - k, row = next, next += L + 1 - k, ++k)
        for (int j = 0; j <= L - k; ++j)
            for (int c = 0; c < 4; ++c)
                W[out + j][c] = t1 * at(row + j, c) + t2 * at(row + j + 1, c) + t3 * at(next + j, c);
}

// t1 a + t2 b + t3 c per component, as blend.
__attribute__((always_inline)) inline void blendFour(Lanes4 t1, const FourPoint& a, Lanes4 t2, const FourPoint& b,
                                                     Lanes4 t3, const FourPoint& c, FourPoint& out)
{
    for (int k = 0; k < 4; ++k)
        out[k] = t1 * a[k] + t2 * b[k] + t3 * c[k];
}

// Samples at weights[0 ... 3]: what triSampleFrame gives them. False (nothing
// written) where any needs the limit path.
__attribute__((always_inline)) inline bool sampleFour(const TriSampling& q, const double weights[4][3],
                                                      FourPoint* W, SamplePoint* points, SampleNormal* normals,
                                                      CurvatureRecord* records)
{
    const int n = q.n;
    const Lanes4 t1{weights[0][0], weights[1][0], weights[2][0], weights[3][0]};
    const Lanes4 t2{weights[0][1], weights[1][1], weights[2][1], weights[3][1]};
    const Lanes4 t3{weights[0][2], weights[1][2], weights[2][2], weights[3][2]};
    const Vec4* net = q.net;
    auto fromNet = [net](int p, int c) { return (&net[p].x)[c]; };
    auto fromW = [W](int p, int c) { return W[p][c]; };
    // The last two levels' points in W (below degree 3 the net itself).
    if (n >= 3) {
        fourStep(W, n - 1, t1, t2, t3, fromNet);
        for (int L = n - 2; L >= 2; --L)
            fourStep(W, L, t1, t2, t3, fromW);
    } else {
        for (int p = 0; p < triPointCount(n); ++p)
            for (int c = 0; c < 4; ++c)
                W[p][c] = Lanes4{fromNet(p, c), fromNet(p, c), fromNet(p, c), fromNet(p, c)};
    }
    const FourPoint* top = W;
    FourPoint b1[3], R;
    if (n == 1) {
        for (int k = 0; k < 4; ++k)
            b1[0][k] = top[0][k], b1[1][k] = top[1][k], b1[2][k] = top[2][k];
    } else {
        blendFour(t1, top[0], t2, top[1], t3, top[3], b1[0]);
        blendFour(t1, top[1], t2, top[2], t3, top[4], b1[1]);
        blendFour(t1, top[3], t2, top[4], t3, top[5], b1[2]);
    }
    blendFour(t1, b1[0], t2, b1[1], t3, b1[2], R);

    // The frame: Euclidean edges (x / 1 is x: polynomial nets skip the divisions).
    const Lanes4 zero{}, one = zero + 1.0;
    if (anyLane((R[3] == zero) | (b1[0][3] == zero) | (b1[1][3] == zero) | (b1[2][3] == zero)))
        return false;
    const Lanes4 units = (R[3] == one) & (b1[0][3] == one) & (b1[1][3] == one) & (b1[2][3] == one);
    const bool unit = units[0] && units[1] && units[2] && units[3];
    auto euclidean = [unit](const FourPoint& p, int k) { return unit ? p[k] : p[k] / p[3]; };
    Lanes4 e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
        const Lanes4 c = euclidean(b1[2], k);
        e1[k] = euclidean(b1[0], k) - c;
        e2[k] = euclidean(b1[1], k) - c;
    }
    const Lanes4 nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2],
                 nz = e1[0] * e2[1] - e1[1] * e2[0];
    const Lanes4 n2 = nx * nx + ny * ny + nz * nz;
    const Lanes4 s1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
    const Lanes4 s2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
    if (anyLane(n2 <= q.planeFactor * (s1 + s2)))
        return false;
    const Lanes4 l = squareRoot(n2);
    const Lanes4 ux = nx / l, uy = ny / l, uz = nz / l;
    const Vec4& o = q.origin.centre;
    const Lanes4 px = euclidean(R, 0) + o.x, py = euclidean(R, 1) + o.y, pz = euclidean(R, 2) + o.z;

    FourPoint Pu, Pv, Puu, Puv, Pvv;
    const double d1 = n, d2 = double(n) * double(n - 1);
    for (int k = 0; k < 4; ++k) {
        Pu[k] = d1 * (b1[0][k] - b1[2][k]);
        Pv[k] = d1 * (b1[1][k] - b1[2][k]);
        if (n >= 2) {
            Puu[k] = d2 * (top[0][k] - 2.0 * top[3][k] + top[5][k]);
            Pvv[k] = d2 * (top[2][k] - 2.0 * top[4][k] + top[5][k]);
            Puv[k] = d2 * (top[1][k] - top[3][k] - top[4][k] + top[5][k]);
        } else {
            Puu[k] = Pvv[k] = Puv[k] = Lanes4{0.0, 0.0, 0.0, 0.0};
        }
    }
    auto lanes = [](const FourPoint& p) { return Vec4Lanes4{p[0], p[1], p[2], p[3]}; };
    const DerivativeLanes4 D{lanes(R), lanes(Pu), lanes(Pv), lanes(Puu), lanes(Puv), lanes(Pvv)};
    CurvatureRecord* const out[4] = {records, records + 1, records + 2, records + 3};
    evaluateCurvatureLanes4(D, out);
    for (int k = 0; k < 4; ++k) {
        points[k] = SamplePoint{px[k], py[k], pz[k]};
        normals[k] = SampleNormal{ux[k], uy[k], uz[k]};
    }
    return true;
}

}  // namespace

// Every sample in order, four at a time, the last few (and a four that needs
// the limit path) one by one. Built twice, the AVX2 variant chosen at run
// time where the processor has it (no fused multiply-add in either: the same
// bits).
#if defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
static void sampleTriangle(const TriSampling& q, int N, SamplePoint* samplePoints, SampleNormal* sampleNormals,
                           CurvatureRecord* sampleCurvatures)
{
    const double step = 1.0 / N;
    const size_t count = TriBezier::sampleCount(N);
    FourPoint W[TriWorkingNetSize];
    int r = 0, c = 0;
    auto weightsOf = [step](int r, int c, double* t) {
        t[0] = r * step, t[1] = c * step, t[2] = 1.0 - t[0] - t[1];
    };
    auto advance = [N](int& r, int& c) {
        if (++c > N - r)
            c = 0, ++r;
    };
    auto single = [&](size_t s, const double* t) {
        Vec4 point, normal;
        triSampleFrame(q, t[0], t[1], t[2], &point, &normal, sampleCurvatures + s);
        samplePoints[s] = samplePointOf(point);
        sampleNormals[s] = sampleNormalOf(normal);
    };
    size_t s = 0;
    for (; s + 4 <= count; s += 4) {
        double weights[4][3];
        for (int k = 0; k < 4; ++k, advance(r, c))
            weightsOf(r, c, weights[k]);
        if (!sampleFour(q, weights, W, samplePoints + s, sampleNormals + s, sampleCurvatures + s))
            for (int k = 0; k < 4; ++k)
                single(s + size_t(k), weights[k]);
    }
    for (; s < count; ++s, advance(r, c)) {
        double weights[3];
        weightsOf(r, c, weights);
        single(s, weights);
    }
}
#endif

// Numbers of a net of degree d, three a point, as the body declares it.
static long double triNumbers(int d) { return d < 0 ? 0.0L : 3 * (d + 1.0L) * (d + 2.0L) / 2; }

int TriBezier::read(std::FILE* stream, bool withNormalPatch)
{
    hasNormalPatch = withNormalPatch;
    // Both degrees come first, then the two nets.
    readInt(stream, &degree);
    if (withNormalPatch)
        readInt(stream, &normalDegree);
    if (!bodyFits(stream, triNumbers(degree) + (withNormalPatch ? triNumbers(normalDegree) : 0.0L)))
        return 1;
    pointCount = triPointCount(degree);
    controlPoints = readNet(stream, pointCount, false, true);
    if (withNormalPatch) {
        normalPointCount = triPointCount(normalDegree);
        normalPoints = readNet(stream, normalPointCount, false, false);
    }
    hideIfUnviewable();
    return 0;
}

void TriBezier::evaluate(int level)
{
    releaseSamples();
    // The working net below has room for degree 40; the normal patch shares it.
    if (degreeTooHigh()) {
        report("Maximum degree %d reached, please increase the number.\n", MaxTriDegree);
        setFatalReason("Patch " + std::to_string(patchNumber) + " is a triangular patch of degree " +
                       std::to_string(degree) + "; at most " + std::to_string(MaxTriDegree) + " can be shown.");
        fatalExit(0);
    }
    if (degree < 1) {
        // No tangent plane to sample: the patch stays unevaluated and is not drawn.
        report("Warning: triangular patch of degree %d not evaluated \n", degree);
        return;
    }
    int N = 1 << level;
    resolution = N;
    size_t count = sampleCount(N);
    allocateSamples(count);

    // r * step equals r / N exactly: N is a power of two.
    const double step = 1.0 / N;
    TriSampling sampling = prepareTriSampling(controlPoints, degree);
#if defined(__SSE2__) && defined(__GNUC__)
    sampleTriangle(sampling, N, samplePoints, sampleNormals, sampleCurvatures);
#else
    for (int r = 0, s = 0; r <= N; ++r)
        for (int c = 0; c <= N - r; ++c, ++s) {
            double t1 = r * step, t2 = c * step, t3 = 1.0 - t1 - t2;
            Vec4 point, normal;
            triSampleFrame(sampling, t1, t2, t3, &point, &normal, sampleCurvatures + s);
            samplePoints[s] = samplePointOf(point);
            sampleNormals[s] = sampleNormalOf(normal);
        }
#endif
    releaseTriSampling(sampling);

    if (hasNormalPatch) {
        if (normalDegree < 0) {
            report("Warning: normal patch of degree %d ignored \n", normalDegree);
        } else {
            Vec4 W[TriWorkingNetSize];
            size_t s = 0;
            for (int r = 0; r <= N; ++r)
                for (int c = 0; c <= N - r; ++c, ++s) {
                    double t1 = r * step, t2 = c * step, t3 = 1.0 - t1 - t2;
                    std::memcpy(W, normalPoints, size_t(normalPointCount) * sizeof(Vec4));
                    for (int L = normalDegree - 1; L >= 0; --L)
                        triStep(W, L, t1, t2, t3);
                    Vec4 n = W[0];
                    normalize(&n);
                    sampleNormals[s] = sampleNormalOf(n);
                }
        }
    }
    evaluated = true;
    normalFlipped = 0;
}

// Drawing. Samples are addressed as (r, c) of the triangular array of degree N;
// band s lies between the lines r + c = N - s and r + c = N - s - 1.

void TriBezier::drawSurface(bool smooth)
{
    if (!evaluated)
        return;
    glPushAttrib(GL_LIGHTING_BIT);
    if (!smooth)
        glShadeModel(GL_FLAT);
    drawnStride = drawStride();
    drawGridSurface(gridOfSamples(), drawnStride, normalFlipped);
    glPopAttrib();
}

bool TriBezier::addSurface(SurfaceBatch& batch)
{
    if (evaluated) {
        drawnStride = drawStride();
        addGridSurface(gridOfSamples(), drawnStride, normalFlipped, batch);
    }
    return true;
}

void TriBezier::drawMesh()
{
    if (pointCount <= 0)
        return;
    const int n = degree;
    // The net's triangles as closed outlines: three lines each.
    static std::vector<unsigned> lines;  // reused by every net
    lines.clear();
    for (int t = n - 1; t >= 0; --t)
        for (int c = 0; c <= t; ++c) {
            const int q = t - c;
            const unsigned a = unsigned(triIndex(q, c, n)), b = unsigned(triIndex(q, c + 1, n)),
                           d = unsigned(triIndex(q + 1, c, n));
            const unsigned loop[6] = {a, b, b, d, d, a};
            lines.insert(lines.end(), loop, loop + 6);
        }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_DOUBLE, 0, controlPoints);
    glDrawArrays(GL_POINTS, 0, pointCount);
    if (!lines.empty())
        glDrawElements(GL_LINES, GLsizei(lines.size()), GL_UNSIGNED_INT, lines.data());
    glPopClientAttrib();
}

void TriBezier::drawCurvature(int kind)
{
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    if (evaluated) {
        drawnStride = drawStride();
        drawGridCurvature(gridOfSamples(), drawnStride, kind, normalFlipped && changesSignWithNormal(kind));
    }
    glPopAttrib();
}

void TriBezier::gatherField(const SurfaceField& field, FieldMesh& out)
{
    out.clear();
    if (!evaluated)
        return;
    drawnStride = drawStride();
    gatherGridField(gridOfSamples(), drawnStride, normalFlipped, field, out);
}

void TriBezier::drawNeedles(int kind, double scale)
{
    if (!evaluated)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    drawnStride = drawStride();
    drawGridNeedles(gridOfSamples(), drawnStride, kind, scale);
    glPopAttrib();
}

void TriBezier::drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    if (!evaluated)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    drawnStride = drawStride();
    drawGridStripes(gridOfSamples(), drawnStride, normalFlipped, lightPoint, lightDirection, spacing, mode);
    glPopAttrib();
}

void TriBezier::flipNormal()
{
    if (!evaluated)
        return;
    size_t count = sampleCount(resolution);
    for (size_t p = 0; p < count; ++p) {
        sampleNormals[p].x = -sampleNormals[p].x;
        sampleNormals[p].y = -sampleNormals[p].y;
        sampleNormals[p].z = -sampleNormals[p].z;
    }
    normalFlipped ^= 1;
}
