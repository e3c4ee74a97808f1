#include "objects/TriBezier.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "interrogation/ColourScale.h"
#include "interrogation/Curvature.h"
#include "interrogation/Needles.h"
#include "interrogation/Stripes.h"
#include "objects/Allocation.h"
#include "objects/Fatal.h"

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

// out = t2 a + t1 b + t3 c over all four components, in this order of terms;
// out may be any of the three inputs.
static inline void blend(Vec4* out, double t2, const Vec4* a, double t1, const Vec4* b, double t3, const Vec4* c)
{
    Vec4 pa = *a, pb = *b, pc = *c;
    Vec4 r{t2 * pa.x + t1 * pb.x + t3 * pc.x, t2 * pa.y + t1 * pb.y + t3 * pc.y, t2 * pa.z + t1 * pb.z + t3 * pc.z,
           t2 * pa.w + t1 * pb.w + t3 * pc.w};
    *out = r;
}

void triLevelSteps(Vec4* W, int n, TriMap map, double t1, double t2, double t3, int lowestLevel)
{
    if (map == FirstDropping) {
        // The map of almost every sample: rows of W are contiguous, so the
        // positions need no lookup. Same arithmetic as the general loop below.
        for (int L = n - 1; L >= lowestLevel; --L)
            for (int k = 0; k <= L; ++k) {
                Vec4* row = W + triIndex(k, 0, n);
                const Vec4* above = W + triIndex(k + 1, 0, n);
                for (int j = 0; j <= L - k; ++j)
                    blend(row + j, t2, row + j + 1, t1, row + j, t3, above + j);
            }
        return;
    }
    // Here a point overwritten earlier in the same level is read again, but only
    // with a weight that is 0 at the samples that use this map.
    if (map == SecondDropping) {
        // (i, j, k) sits in row k at column n - L + j: a level moves one column on.
        for (int L = n - 1; L >= lowestLevel; --L)
            for (int k = 0; k <= L; ++k) {
                Vec4* row = W + triIndex(k, n - L, n);
                const Vec4* above = W + triIndex(k + 1, n - L - 1, n);
                for (int j = 0; j <= L - k; ++j)
                    blend(row + j, t2, row + j, t1, row + j - 1, t3, above + j);
            }
        return;
    }
    for (int L = n - 1; L >= lowestLevel; --L)
        for (int k = 0; k <= L; ++k)
            for (int j = 0; j <= L - k; ++j) {
                int i = L - j - k;
                blend(W + triMapPosition(map, i, j, k, n), t2, W + triMapPosition(map, i, j + 1, k, n), t1,
                      W + triMapPosition(map, i + 1, j, k, n), t3, W + triMapPosition(map, i, j, k + 1, n));
            }
}

void triSurfacePoint(const Vec4* W, int n, TriMap map, double t1, double t2, double t3, Vec4* R)
{
    blend(R, t2, W + triMapPosition(map, 0, 1, 0, n), t1, W + triMapPosition(map, 1, 0, 0, n), t3,
          W + triMapPosition(map, 0, 0, 1, n));
}

namespace {

// Barycentric indices (i, j, k) of the neighbours of R in the retained net, per
// map: A, A2 along one edge, B, B2 along the other, AB the mixed one.
enum { NbA, NbA2, NbB, NbB2, NbAB, NeighbourCount };
const int neighbourIndices[3][NeighbourCount][3] = {
    {{0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {0, 2, 0}, {0, 1, 1}},  // first-dropping, r > 0
    {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 1}},  // second-dropping, r = 0, c > 0
    {{0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},  // third-dropping, r = c = 0
};

// cornerFrame(P, A, B, point, normal) with the same operations in the same
// order, so the same bits; inlined because at low degrees the out-of-line
// calls of cornerFrame and pointDifference cost as much as the de Casteljau.
inline void sampleCornerFrame(const Vec4* P, const Vec4* A, const Vec4* B, Vec4* point, Vec4* normal)
{
    // x / 1 is x: polynomial nets (every w exactly 1 at these dyadic weights)
    // skip the divisions and still get the quotients' bits.
    auto quotient = [](double x, double w) { return w == 1.0 ? x : x / w; };
    auto difference = [quotient](const Vec4* a, const Vec4* b) {
        if (a->w == 0.0 || b->w == 0.0)
            return Vec4{a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
        return Vec4{quotient(a->x, a->w) - quotient(b->x, b->w), quotient(a->y, a->w) - quotient(b->y, b->w),
                    quotient(a->z, a->w) - quotient(b->z, b->w), 0.0};
    };
    Vec4 d1 = difference(B, P), d2 = difference(A, P);
    Vec4 n{d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d1.x * d2.z, d1.x * d2.y - d1.y * d2.x, 0.0};
    double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (l != 0.0) {
        n.x /= l;
        n.y /= l;
        n.z /= l;
    }
    *normal = n;
    *point = Vec4{quotient(P->x, P->w), quotient(P->y, P->w), quotient(P->z, P->w), quotient(P->w, P->w)};
}

const Vec4* neighbour(const Vec4* W, int n, TriMap map, int which)
{
    const int* ijk = neighbourIndices[map][which];
    return W + triMapPosition(map, ijk[0], ijk[1], ijk[2], n);
}

}  // namespace

void triSampleFrame(const Vec4* W, const Vec4* R, int n, TriMap map, Vec4* point, Vec4* normal,
                    CurvatureRecord* record)
{
    const Vec4* A = neighbour(W, n, map, NbA);
    const Vec4* B = neighbour(W, n, map, NbB);
    sampleCornerFrame(R, A, B, point, normal);

    // u along the B-edge, v along the A-edge, so that Pu x Pv has the direction
    // of the normal above.
    DerivativeTable D{};
    D[0][0] = *R;
    double d1 = n;
    D[0][1] = Vec4{d1 * (B->x - R->x), d1 * (B->y - R->y), d1 * (B->z - R->z), d1 * (B->w - R->w)};
    D[1][0] = Vec4{d1 * (A->x - R->x), d1 * (A->y - R->y), d1 * (A->z - R->z), d1 * (A->w - R->w)};
    if (n >= 2) {
        // Level-2 points exist only from degree 2 on; below they stay 0.
        const Vec4* A2 = neighbour(W, n, map, NbA2);
        const Vec4* B2 = neighbour(W, n, map, NbB2);
        const Vec4* AB = neighbour(W, n, map, NbAB);
        double d2 = double(n) * double(n - 1);
        D[0][2] = Vec4{d2 * (B2->x - 2 * B->x + R->x), d2 * (B2->y - 2 * B->y + R->y),
                       d2 * (B2->z - 2 * B->z + R->z), d2 * (B2->w - 2 * B->w + R->w)};
        D[2][0] = Vec4{d2 * (A2->x - 2 * A->x + R->x), d2 * (A2->y - 2 * A->y + R->y),
                       d2 * (A2->z - 2 * A->z + R->z), d2 * (A2->w - 2 * A->w + R->w)};
        D[1][1] = Vec4{d2 * (AB->x - A->x - B->x + R->x), d2 * (AB->y - A->y - B->y + R->y),
                       d2 * (AB->z - A->z - B->z + R->z), d2 * (AB->w - A->w - B->w + R->w)};
    }
    evaluateCurvature(*R, D, *record);
}

#if defined(__SSE2__) && defined(__GNUC__)
namespace {

// Two samples of one map at once. At low degrees a sample's time went into
// loop and index overhead, the copy of the net, the divisions of the frame and
// the scalar curvature, not into the de Casteljau's arithmetic. Here a point is
// one vector of four doubles (one AVX instruction per operation, two SSE2 ones
// otherwise), the two samples' nets are interleaved so that one loop runs both,
// the first-dropping map's first level reads the control net in place of a
// copy, and the curvature takes both samples in vector lanes. Every operation
// is the plain loop's, element by element and in its order: the same bits.
using Quad = double __attribute__((vector_size(32)));

// Quads pass between functions of this file only, never across its boundary,
// so that their calling convention differs with and without AVX is harmless.
// (The compiler reports it at the end of the file: the setting stays.)
#pragma GCC diagnostic ignored "-Wpsabi"

inline Quad loadQuad(const Vec4* p)
{
    Quad q;
    std::memcpy(&q, p, sizeof q);
    return q;
}

inline void storeQuad(const Quad& q, Vec4* p) { std::memcpy(p, &q, sizeof q); }

inline Quad splat(double x) { return Quad{x, x, x, x}; }

using PairNet = Quad[2];  // entry p of both samples' working nets

// Level L of triLevelSteps for both samples (first- or second-dropping map),
// reading through `at(position, sample)` and writing W. The first-dropping
// loop never reads a point it has written in the same level, so there the
// source may be the control net itself.
template <class Source>
__attribute__((always_inline)) inline void pairLevel(PairNet* W, int n, TriMap map, int L, const Quad t1[2],
                                                     const Quad t2[2], const Quad t3[2], Source at)
{
    // Row k is written from column `first` on; the t2 and t1 terms are read
    // `a` and `b` entries on from the written one, the t3 term in row k + 1
    // from column first + up on.
    const bool second = map == SecondDropping;
    const int first = second ? n - L : 0, a = second ? 0 : 1, b = second ? -1 : 0, up = second ? -1 : 0;
    for (int k = 0, row = first, above = n + 1 + first + up; k <= L; row += n + 1 - k, above += n - k, ++k)
        for (int j = 0; j <= L - k; ++j)
            for (int s = 0; s < 2; ++s)
                W[row + j][s] = t2[s] * at(row + j + a, s) + t1[s] * at(row + j + b, s) + t3[s] * at(above + j, s);
}

using Lanes = CurvatureLanes;

inline Lanes lanesOf(const Quad* q, int component) { return Lanes{q[0][component], q[1][component]}; }

inline Vec4Lanes lanesOf(const Quad q[2])
{
    return Vec4Lanes{lanesOf(q, 0), lanesOf(q, 1), lanesOf(q, 2), lanesOf(q, 3)};
}

// sampleCornerFrame of both samples, lane by lane: the same operations, so the
// same bits. A point at infinity among them takes sampleCornerFrame itself.
__attribute__((always_inline)) inline void cornerFramePair(const Quad P[2], const Quad A[2], const Quad B[2],
                                                           Vec4* const points[2], Vec4* const normals[2])
{
    const Vec4Lanes p = lanesOf(P), a = lanesOf(A), b = lanesOf(B);
    const Lanes zero{0.0, 0.0}, one{1.0, 1.0};
    if (_mm_movemask_pd(__m128d((p.w == zero) | (a.w == zero) | (b.w == zero)))) {
        for (int s = 0; s < 2; ++s) {
            Vec4 r, pa, pb;
            storeQuad(P[s], &r);
            storeQuad(A[s], &pa);
            storeQuad(B[s], &pb);
            sampleCornerFrame(&r, &pa, &pb, points[s], normals[s]);
        }
        return;
    }
    // x / 1 is x: where every w is 1 the quotients are the coordinates.
    const bool unitWeights = _mm_movemask_pd(__m128d((p.w == one) & (a.w == one) & (b.w == one))) == 3;
    Lanes px = p.x, py = p.y, pz = p.z, pw = p.w, ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    if (!unitWeights) {
        px = p.x / p.w, py = p.y / p.w, pz = p.z / p.w, pw = p.w / p.w;
        ax = a.x / a.w, ay = a.y / a.w, az = a.z / a.w;
        bx = b.x / b.w, by = b.y / b.w, bz = b.z / b.w;
    }
    const Lanes d1x = bx - px, d1y = by - py, d1z = bz - pz;
    const Lanes d2x = ax - px, d2y = ay - py, d2z = az - pz;
    const Lanes nx = d1y * d2z - d1z * d2y, ny = d1z * d2x - d1x * d2z, nz = d1x * d2y - d1y * d2x;
    const Lanes l = Lanes(_mm_sqrt_pd(__m128d(nx * nx + ny * ny + nz * nz)));
    const Lanes ux = nx / l, uy = ny / l, uz = nz / l;
    for (int s = 0; s < 2; ++s) {
        // A zero normal stays as it is.
        *normals[s] = l[s] != 0.0 ? Vec4{ux[s], uy[s], uz[s], 0.0} : Vec4{nx[s], ny[s], nz[s], 0.0};
        *points[s] = Vec4{px[s], py[s], pz[s], pw[s]};
    }
}

// Where a map leaves the points that the surface point and the frame read:
// the three of level 1 (t2, t1 and t3 terms) and the neighbours NbA ... NbAB.
struct PairStencil {
    int surface[3];
    int neighbours[NeighbourCount];
};

PairStencil stencilOf(TriMap map, int n)
{
    auto position = [n, map](const int* ijk) { return triMapPosition(map, ijk[0], ijk[1], ijk[2], n); };
    const int surface[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    PairStencil stencil{};
    for (int q = 0; q < 3; ++q)
        stencil.surface[q] = position(surface[q]);
    // Level-2 points (A2, B2, AB) exist only from degree 2 on.
    for (int q = 0; q < NeighbourCount; ++q)
        stencil.neighbours[q] = n >= 2 || q == NbA || q == NbB ? position(neighbourIndices[map][q]) : 0;
    return stencil;
}

// Samples (t1, t2, t3) = weights[0] and weights[1], both of the first- or both
// of the second-dropping map: what triLevelSteps, triSurfacePoint and
// triSampleFrame give them.
__attribute__((always_inline)) inline void samplePair(const Vec4* net, int n, int pointCount, TriMap map,
                                                      const PairStencil& stencil, const double weights[2][3],
                                                      PairNet* W, Vec4* const points[2], Vec4* const normals[2],
                                                      CurvatureRecord* const records[2])
{
    const Quad t1[2] = {splat(weights[0][0]), splat(weights[1][0])};
    const Quad t2[2] = {splat(weights[0][1]), splat(weights[1][1])};
    const Quad t3[2] = {splat(weights[0][2]), splat(weights[1][2])};
    auto fromNet = [net](int p, int) { return loadQuad(net + p); };
    auto fromW = [W](int p, int s) { return W[p][s]; };
    int L = n - 1;
    if (map == FirstDropping && n >= 3) {
        pairLevel(W, n, map, L--, t1, t2, t3, fromNet);
    } else {
        // The second-dropping loop reads points of its own level, and below
        // degree 3 the frame reads points of the net's own level.
        for (int p = 0; p < pointCount; ++p)
            W[p][0] = W[p][1] = loadQuad(net + p);
    }
    for (; L >= 1; --L)
        pairLevel(W, n, map, L, t1, t2, t3, fromW);

    const int sa = stencil.surface[0], sb = stencil.surface[1], sc = stencil.surface[2];
    const int a = stencil.neighbours[NbA], b = stencil.neighbours[NbB];
    Quad R[2], Pu[2], Pv[2], Puu[2], Puv[2], Pvv[2];
    for (int s = 0; s < 2; ++s)
        R[s] = t2[s] * W[sa][s] + t1[s] * W[sb][s] + t3[s] * W[sc][s];
    cornerFramePair(R, W[a], W[b], points, normals);

    const Quad d1 = splat(n), d2 = splat(double(n) * double(n - 1)), zero = splat(0.0);
    const int a2 = stencil.neighbours[NbA2], b2 = stencil.neighbours[NbB2], ab = stencil.neighbours[NbAB];
    for (int s = 0; s < 2; ++s) {
        const Quad A = W[a][s], B = W[b][s];
        Pu[s] = d1 * (B - R[s]);
        Pv[s] = d1 * (A - R[s]);
        if (n >= 2) {
            Puu[s] = d2 * (W[b2][s] - 2.0 * B + R[s]);
            Pvv[s] = d2 * (W[a2][s] - 2.0 * A + R[s]);
            Puv[s] = d2 * (W[ab][s] - A - B + R[s]);
        } else {
            Puu[s] = Pvv[s] = Puv[s] = zero;
        }
    }
    const DerivativeLanes lanes{lanesOf(R), lanesOf(Pu), lanesOf(Pv), lanesOf(Puu), lanesOf(Puv), lanesOf(Pvv)};
    evaluateCurvatureLanes(lanes, records);
}

}  // namespace

// Every sample in order, two at a time where neighbours share the first- or
// the second-dropping map; the corner (r, c) = (0, 0) and an odd last one
// alone. Built twice, the AVX variant chosen at run time where the processor
// has it (no fused multiply-add in either: the same bits).
#if defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx", "default")))
#endif
static void sampleTriangle(const Vec4* net, int n, int N, Vec4* samplePoints, Vec4* sampleNormals,
                           CurvatureRecord* sampleCurvatures)
{
    const double step = 1.0 / N;
    const size_t count = TriBezier::sampleCount(N);
    const int pointCount = triPointCount(n);
    const PairStencil stencils[2] = {stencilOf(FirstDropping, n), stencilOf(SecondDropping, n)};
    PairNet W[TriWorkingNetSize];
    int r = 0, c = 0;
    auto weightsOf = [step](int r, int c, double* t) {
        t[0] = r * step, t[1] = c * step, t[2] = 1.0 - t[0] - t[1];
    };
    for (size_t s = 0; s < count;) {
        const TriMap map = triMapFor(r, c);
        int r1 = r, c1 = c + 1;
        if (c1 > N - r1)
            c1 = 0, ++r1;
        if (s + 1 < count && map != ThirdDropping && triMapFor(r1, c1) == map) {
            double weights[2][3];
            weightsOf(r, c, weights[0]);
            weightsOf(r1, c1, weights[1]);
            Vec4* const points[2] = {samplePoints + s, samplePoints + s + 1};
            Vec4* const normals[2] = {sampleNormals + s, sampleNormals + s + 1};
            CurvatureRecord* const records[2] = {sampleCurvatures + s, sampleCurvatures + s + 1};
            samplePair(net, n, pointCount, map, stencils[map], weights, W, points, normals, records);
            s += 2;
            if (++c1 > N - r1)
                c1 = 0, ++r1;
        } else {
            Vec4 one[TriWorkingNetSize], R;
            double t[3];
            weightsOf(r, c, t);
            std::memcpy(one, net, size_t(pointCount) * sizeof(Vec4));
            triLevelSteps(one, n, map, t[0], t[1], t[2], 1);
            triSurfacePoint(one, n, map, t[0], t[1], t[2], &R);
            triSampleFrame(one, &R, n, map, samplePoints + s, sampleNormals + s, sampleCurvatures + s);
            s += 1;
        }
        r = r1, c = c1;
    }
}
#endif

// Reads `count` points of three reals each, w = 1. Points missing at the end of
// the file are (0, 0, 0) rather than whatever the allocation held.
static Vec4* readNet(std::FILE* stream, int count, Object* box)
{
    Vec4* net = allocVec4s(size_t(count));
    bool atEnd = false;
    for (int p = 0; p < count; ++p) {
        double v[3] = {0.0, 0.0, 0.0};
        for (double& x : v)
            if (!atEnd && std::fscanf(stream, "%lg", &x) == EOF)
                atEnd = true;
        net[p] = Vec4{v[0], v[1], v[2], 1.0};
        if (box)
            box->extendBox(v[0], v[1], v[2]);
    }
    return net;
}

int TriBezier::read(std::FILE* stream, bool withNormalPatch)
{
    hasNormalPatch = withNormalPatch;
    // Both degrees come first, then the two nets.
    std::fscanf(stream, "%d", &degree);
    if (withNormalPatch)
        std::fscanf(stream, "%d", &normalDegree);
    pointCount = triPointCount(degree);
    controlPoints = readNet(stream, pointCount, this);
    if (withNormalPatch) {
        normalPointCount = triPointCount(normalDegree);
        normalPoints = readNet(stream, normalPointCount, nullptr);
    }
    return 0;
}

void TriBezier::evaluate(int level)
{
    // The working net below has room for degree 40; the normal patch shares it.
    if (degree > MaxTriDegree || (hasNormalPatch && normalDegree > MaxTriDegree)) {
        std::printf("Maximum degree %d reached, please increase the number.\n", MaxTriDegree);
        fatalExit(0);
    }
    if (degree < 1) {
        // No tangent plane to sample: the patch stays unevaluated and is not drawn.
        std::printf("Warning: triangular patch of degree %d not evaluated \n", degree);
        return;
    }
    int N = 1 << level;
    resolution = N;
    size_t count = sampleCount(N);
    samplePoints = allocVec4s(count);
    sampleNormals = allocVec4s(count);
    sampleCurvatures = reinterpret_cast<CurvatureRecord*>(allocDoubles(checkedProduct(count, 4)));

    // r * step equals r / N exactly: N is a power of two.
    const double step = 1.0 / N;
    Vec4 W[TriWorkingNetSize];
    size_t s = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    sampleTriangle(controlPoints, degree, N, samplePoints, sampleNormals, sampleCurvatures);
#else
    Vec4 R;
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N - r; ++c, ++s) {
            double t1 = r * step, t2 = c * step, t3 = 1.0 - t1 - t2;
            TriMap map = triMapFor(r, c);
            std::memcpy(W, controlPoints, size_t(pointCount) * sizeof(Vec4));
            triLevelSteps(W, degree, map, t1, t2, t3, 1);
            triSurfacePoint(W, degree, map, t1, t2, t3, &R);
            triSampleFrame(W, &R, degree, map, samplePoints + s, sampleNormals + s, sampleCurvatures + s);
        }
#endif

    if (hasNormalPatch) {
        if (normalDegree < 0) {
            std::printf("Warning: normal patch of degree %d ignored \n", normalDegree);
        } else {
            s = 0;
            for (int r = 0; r <= N; ++r)
                for (int c = 0; c <= N - r; ++c, ++s) {
                    double t1 = r * step, t2 = c * step, t3 = 1.0 - t1 - t2;
                    std::memcpy(W, normalPoints, size_t(normalPointCount) * sizeof(Vec4));
                    triLevelSteps(W, normalDegree, FirstDropping, t1, t2, t3, 0);
                    copy4(W, sampleNormals + s);
                    normalize(sampleNormals + s);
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
    const int N = resolution;
    glPushAttrib(GL_LIGHTING_BIT);
    if (!smooth)
        glShadeModel(GL_FLAT);
    auto emit = [this, N](int r, int c) {
        int p = triIndex(r, c, N);
        glNormal3dv(&sampleNormals[p].x);
        glVertex4dv(&samplePoints[p].x);
    };
    for (int s = 0; s < N; ++s) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = 0; c < N - s; ++c) {
            int r = N - s - c;
            if (normalFlipped) {
                emit(r, c);
                emit(r - 1, c);
            } else {
                emit(r - 1, c);
                emit(r, c);
            }
        }
        emit(0, N - s);
        glEnd();
    }
    glPopAttrib();
}

void TriBezier::drawMesh()
{
    glBegin(GL_POINTS);
    for (int p = 0; p < pointCount; ++p)
        glVertex4dv(&controlPoints[p].x);
    glEnd();
    const int n = degree;
    for (int t = n - 1; t >= 0; --t)
        for (int c = 0; c <= t; ++c) {
            int q = t - c;
            glBegin(GL_LINE_LOOP);
            glVertex4dv(&controlPoints[triIndex(q, c, n)].x);
            glVertex4dv(&controlPoints[triIndex(q, c + 1, n)].x);
            glVertex4dv(&controlPoints[triIndex(q + 1, c, n)].x);
            glEnd();
        }
}

void TriBezier::drawCurvature(int kind)
{
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    if (!evaluated) {
        glPopAttrib();
        return;
    }
    const int N = resolution;
    const bool negate = normalFlipped && changesSignWithNormal(kind);
    auto emit = [this, N, kind, negate](int r, int c) {
        int p = triIndex(r, c, N);
        double v = curvatureValue(sampleCurvatures, p, kind);
        if (negate)
            v = -v;
        glColor3fv(curvatureColour(v));
        glVertex4dv(&samplePoints[p].x);
    };
    for (int s = 0; s < N; ++s) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = 0; c < N - s; ++c) {
            emit(N - s - c, c);
            emit(N - s - c - 1, c);
        }
        emit(0, N - s);
        glEnd();
    }
    glPopAttrib();
}

void TriBezier::drawNeedles(int kind, double scale)
{
    if (!evaluated)
        return;
    const int N = resolution;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N - r; ++c) {
            int p = triIndex(r, c, N);
            drawNeedle(samplePoints + p, sampleNormals + p, curvatureValue(sampleCurvatures, p, kind), scale);
        }
    glEnd();
    glPopAttrib();
}

void TriBezier::drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    if (!evaluated)
        return;
    const int N = resolution;
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    auto triangle = [&](int r0, int c0, int r1, int c1, int r2, int c2) {
        int corner[3] = {triIndex(r0, c0, N), triIndex(r1, c1, N), triIndex(r2, c2, N)};
        Vec4 points[3], normals[3];
        for (int q = 0; q < 3; ++q) {
            int p = corner[normalFlipped ? 2 - q : q];
            points[q] = samplePoints[p];
            normals[q] = sampleNormals[p];
        }
        drawStripePolygon(3, points, normals, lightPoint, lightDirection, spacing, mode);
    };
    for (int s = 0; s < N; ++s)
        for (int c = 0; c < N - s; ++c) {
            int r = N - s - c;
            triangle(r - 1, c + 1, r - 1, c, r, c);
        }
    for (int s = 0; s < N - 1; ++s)
        for (int c = 0; c < N - s - 1; ++c) {
            int r = N - s - c - 1;
            triangle(r - 1, c + 1, r, c, r, c + 1);
        }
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
