#include "objects/QuadBezier.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Allocation.h"
#include "base/Report.h"
#include "geometry/Curvature.h"
#include "geometry/CurvatureLimit.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Needles.h"
#include "interrogation/Stripes.h"
#include "objects/NumberInput.h"
#include "objects/SampleDrawing.h"

// Points of a (d1, d2) net, (d1 + 1)(d2 + 1); 0 when a degree is negative (no
// count can be read from such a record). Ends the program as out of memory when
// the count does not fit an int.
static int quadPointCount(int d1, int d2)
{
    if (d1 < 0 || d2 < 0)
        return 0;
    size_t count = checkedProduct(size_t(d1) + 1, size_t(d2) + 1);
    if (count > size_t(INT_MAX))
        outOfMemory();
    return int(count);
}

// Numbers of a (d1, d2) net of `perPoint` numbers a point, as the body declares it.
static long double quadNumbers(int d1, int d2, int perPoint)
{
    return d1 < 0 || d2 < 0 ? 0.0L : perPoint * (d1 + 1.0L) * (d2 + 1.0L);
}

int QuadBezier::read(std::FILE* stream, bool square, bool rational, bool withNormalPatch)
{
    hasNormalPatch = withNormalPatch;
    readInt(stream, &degreeU);
    if (square)
        degreeV = degreeU;
    else
        readInt(stream, &degreeV);
    if (withNormalPatch) {
        readInt(stream, &normalDegreeU);
        readInt(stream, &normalDegreeV);
    }
    long double numbers = quadNumbers(degreeU, degreeV, rational ? 4 : 3);
    if (withNormalPatch)
        numbers += quadNumbers(normalDegreeU, normalDegreeV, 3);
    if (!bodyFits(stream, numbers))
        return 1;
    pointCount = quadPointCount(degreeU, degreeV);
    controlPoints = readNet(stream, pointCount, rational, true);
    if (withNormalPatch) {
        normalPointCount = quadPointCount(normalDegreeU, normalDegreeV);
        normalPoints = readNet(stream, normalPointCount, false, false);
    }
    hideIfUnviewable();
    return 0;
}

QuadGrid makeQuadGrid(const Vec4* net, int d1, int d2, int level)
{
    const size_t N = size_t(1) << level;
    QuadGrid grid;
    grid.columns = checkedProduct(N, size_t(d1)) + 1;
    grid.rows = checkedProduct(N, size_t(d2)) + 1;
    grid.points = allocVec4s(checkedProduct(grid.columns, grid.rows));
    for (int i = 0; i <= d1; ++i)
        for (int j = 0; j <= d2; ++j)
            grid.points[size_t(j) * N * grid.columns + size_t(i) * N] = net[i * (d2 + 1) + j];
    return grid;
}

static inline void average(Vec4* out, const Vec4* p, const Vec4* q)
{
    out->x = 0.5 * (p->x + q->x);
    out->y = 0.5 * (p->y + q->y);
    out->z = 0.5 * (p->z + q->z);
    out->w = 0.5 * (p->w + q->w);
}

// A pass at spacing a (h = a/2) splits every span of d + 1 points a apart in
// place: step r writes the points at (r + 1) h + k a from those at r h + k a
// and r h + (k + 1) a. Within one step the written points (odd multiples of h
// from r h) and the read ones never coincide, and a span's end point is only
// read, so the spans of a pass and the k of a step may be taken in any order.
// Along v the spans of all columns are handled together, row by row, so that
// the innermost loop runs along a row of the grid instead of down a column.
//
// Built twice, the AVX variant chosen at run time where the processor has it:
// a Vec4 average is then one vector addition and multiplication. No operation
// changes (there is nothing to fuse), so both give the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx", "default")))
#endif
void subdivideQuadGrid(QuadGrid& grid, int d1, int d2, int level)
{
    Vec4* G = grid.points;
    const size_t W = grid.columns;
    const size_t N = size_t(1) << level;
    const size_t xLast = N * size_t(d1), yLast = N * size_t(d2);
    for (size_t a = N; a >= 2; a /= 2) {
        const size_t h = a / 2;
        const size_t spanStep = a * size_t(d1);
        // Band by band of span rows, so that a band is still in the cache for
        // the pass along u. The pass along u of a band's rows needs only the
        // pass along v of that band, and the band's last row (the first of the
        // next band, never written along v) is passed along u with the next
        // band: the same operations on the same values as all of v, then all of u.
        for (size_t y0 = 0; y0 < yLast; y0 += a * size_t(d2)) {
            // Along v: every column that is a multiple of a.
            for (int r = 0; r < d2; ++r)
                for (int k = 0; k < d2 - r; ++k) {
                    Vec4* out = G + (y0 + size_t(r + 1) * h + size_t(k) * a) * W;
                    const Vec4* p = G + (y0 + size_t(r) * h + size_t(k) * a) * W;
                    const Vec4* q = p + a * W;
                    for (size_t x = 0; x <= xLast; x += a)
                        average(out + x, p + x, q + x);
                }
            // Along u: the band's rows that are multiples of h, all spans of a
            // row at once for each (r, k), so that the innermost loop is long.
            const size_t yEnd = y0 + a * size_t(d2) == yLast ? yLast : y0 + a * size_t(d2) - 1;
            for (size_t y = y0; y <= yEnd; y += h) {
                Vec4* row = G + y * W;
                for (int r = 0; r < d1; ++r)
                    for (int k = 0; k < d1 - r; ++k) {
                        Vec4* out = row + size_t(r + 1) * h + size_t(k) * a;
                        const Vec4* p = row + size_t(r) * h + size_t(k) * a;
                        const Vec4* q = p + a;
                        for (size_t x0 = 0; x0 < xLast; x0 += spanStep)
                            average(out + x0, p + x0, q + x0);
                    }
            }
        }
    }
}

// d (Q - P) over all four components.
static inline Vec4 scaledDifference(double d, const Vec4* Q, const Vec4* P)
{
    return Vec4{d * (Q->x - P->x), d * (Q->y - P->y), d * (Q->z - P->z), d * (Q->w - P->w)};
}

// d (Q2 - 2 Q + P): the second difference along an edge.
static inline Vec4 secondDifference(double d, const Vec4* Q2, const Vec4* Q, const Vec4* P)
{
    return Vec4{d * (Q2->x - 2.0 * Q->x + P->x), d * (Q2->y - 2.0 * Q->y + P->y), d * (Q2->z - 2.0 * Q->z + P->z),
                d * (Q2->w - 2.0 * Q->w + P->w)};
}

// x / w, skipping the division where w is exactly 1 (polynomial data), which
// gives x unchanged: the result is the quotient bit for bit.
static inline double quotient(double x, double w) { return w == 1.0 ? x : x / w; }

// The point (origin added back) and the unit normal (B - P) x (A - P) of the
// grid point P with edges to A and B. False where a weight is 0 or the
// tangent plane of the edges is lost: the limit path then takes the normal
// and the curvature.
static inline bool cornerFrameOnce(const Vec4* P, const Vec4* A, const Vec4* B, const Vec4& origin,
                                   double planeFactor, Vec4* point, Vec4* normal)
{
    if (P->w == 0.0 || A->w == 0.0 || B->w == 0.0) {
        *point = Vec4{P->x / P->w + origin.x, P->y / P->w + origin.y, P->z / P->w + origin.z, P->w / P->w};
        return false;
    }
    const double px = quotient(P->x, P->w), py = quotient(P->y, P->w), pz = quotient(P->z, P->w);
    const double d1x = quotient(B->x, B->w) - px, d1y = quotient(B->y, B->w) - py,
                 d1z = quotient(B->z, B->w) - pz;
    const double d2x = quotient(A->x, A->w) - px, d2y = quotient(A->y, A->w) - py,
                 d2z = quotient(A->z, A->w) - pz;
    double nx = d1y * d2z - d1z * d2y, ny = d1z * d2x - d1x * d2z, nz = d1x * d2y - d1y * d2x;
    const double n2 = nx * nx + ny * ny + nz * nz;
    const double l = std::sqrt(n2);
    if (l != 0.0) {
        nx /= l;
        ny /= l;
        nz /= l;
    }
    *normal = Vec4{nx, ny, nz, 0.0};
    *point = Vec4{px + origin.x, py + origin.y, pz + origin.z, P->w / P->w};
    return !tangentPlaneLost(n2, d1x * d1x + d1y * d1y + d1z * d1z, d2x * d2x + d2y * d2y + d2z * d2z, planeFactor);
}

// The grid neighbours of one sample and the degrees of its two edges.
struct SampleStencil {
    const Vec4 *P, *A, *A2, *B, *B2, *UV;
    int p, q;
};

// A and B are the first neighbours along the two edges (A2, B2 the second
// ones, null below degree 2), chosen towards the inside of the grid: forward
// except on the last column or row. Edge B is the table's u, edge A its v; in
// each case (B - P) x (A - P) has the direction of dS/du x dS/dv.
static inline SampleStencil stencilOf(const QuadGrid& grid, int d1, int d2, int N, int s, int t)
{
    const ptrdiff_t W = ptrdiff_t(grid.columns);
    SampleStencil c;
    c.P = grid.points + size_t(t) * size_t(d2) * grid.columns + size_t(s) * size_t(d1);
    const ptrdiff_t du = s < N ? 1 : -1;
    const ptrdiff_t dv = t < N ? W : -W;
    const Vec4* U2 = d1 >= 2 ? c.P + 2 * du : nullptr;
    const Vec4* V2 = d2 >= 2 ? c.P + 2 * dv : nullptr;
    c.UV = c.P + du + dv;
    if ((s < N) == (t < N)) {
        c.A = c.P + dv, c.A2 = V2, c.p = d2;
        c.B = c.P + du, c.B2 = U2, c.q = d1;
    } else {
        c.A = c.P + du, c.A2 = U2, c.p = d1;
        c.B = c.P + dv, c.B2 = V2, c.q = d2;
    }
    return c;
}

// Point and normal of sample (s, t), and the grid point and derivative table
// for its curvature; `regular` is false where the limit path must take over.
static inline const Vec4* sampleDerivatives(const QuadSampling& q, int s, int t, Vec4* point, Vec4* normal,
                                            DerivativeTable& D, bool& regular)
{
    const SampleStencil c = stencilOf(q.grid, q.d1, q.d2, q.N, s, t);
    const Vec4 *P = c.P, *A = c.A, *B = c.B, *UV = c.UV;
    regular = cornerFrameOnce(P, A, B, q.origin.centre, q.planeFactor, point, normal);

    // Only the five entries that evaluateCurvature reads.
    const int p = c.p, qd = c.q;
    D[0][1] = scaledDifference(double(qd), B, P);
    D[1][0] = scaledDifference(double(p), A, P);
    D[0][2] = qd >= 2 ? secondDifference(double(qd) * double(qd - 1), c.B2, B, P) : Vec4{0.0, 0.0, 0.0, 0.0};
    D[2][0] = p >= 2 ? secondDifference(double(p) * double(p - 1), c.A2, A, P) : Vec4{0.0, 0.0, 0.0, 0.0};
    const double pq = double(p) * double(qd);
    D[1][1] = Vec4{pq * (UV->x - A->x - B->x + P->x), pq * (UV->y - A->y - B->y + P->y),
                   pq * (UV->z - A->z - B->z + P->z), pq * (UV->w - A->w - B->w + P->w)};
    return P;
}

// The partial derivatives of the shifted net at (u, v) up to `order`: for each b, the b-th v-derivative of every row (d2 - b
// de Casteljau steps at v, then b differences), then the a-th u-derivative of
// those. Each with its error bound: the factors times 2^(a+b) point errors.
static void quadPartials(const Vec4* net, int d1, int d2, const Vec4& pointError, double u, double v, int order,
                         PartialDerivatives& D)
{
    D.order = order;
    for (int a = 0; a <= order; ++a)
        for (int b = 0; a + b <= order; ++b)
            D.d[a][b] = D.error[a][b] = Vec4{0, 0, 0, 0};
    // Work rows on the stack for the usual degrees.
    constexpr int Small = 16;
    Vec4 small[3][Small + 1];
    const bool onStack = d1 <= Small && d2 <= Small;
    Vec4* row = onStack ? small[0] : allocVec4s(size_t(d2) + 1);
    Vec4* column = onStack ? small[1] : allocVec4s(size_t(d1) + 1);
    Vec4* work = onStack ? small[2] : allocVec4s(size_t(d1) + 1);
    // Reduces p[0 ... d] to its k-th derivative at t (without the factor) in p[0].
    auto derivative = [](Vec4* p, int d, int k, double t) {
        for (int r = 1; r <= d - k; ++r)
            for (int j = 0; j <= d - r; ++j)
                combine(1.0 - t, p + j, t, p + j + 1, p + j);
        for (int r = 1; r <= k; ++r)
            for (int j = 0; j <= k - r; ++j)
                combine(1.0, p + j + 1, -1.0, p + j, p + j);
    };
    for (int b = 0; b <= d2 && b <= order; ++b) {
        for (int i = 0; i <= d1; ++i) {
            for (int j = 0; j <= d2; ++j)
                row[j] = net[i * (d2 + 1) + j];
            derivative(row, d2, b, v);
            column[i] = row[0];
        }
        for (int a = 0; a <= d1 && a + b <= order; ++a) {
            for (int i = 0; i <= d1; ++i)
                work[i] = column[i];
            derivative(work, d1, a, u);
            const double f = derivativeFactor(d1, a) * derivativeFactor(d2, b);
            const double bound = f * std::ldexp(1.0, a + b);
            D.d[a][b] = Vec4{f * work[0].x, f * work[0].y, f * work[0].z, f * work[0].w};
            D.error[a][b] =
                Vec4{bound * pointError.x, bound * pointError.y, bound * pointError.z, bound * pointError.w};
        }
    }
    if (!onStack) {
        freeArray(row);
        freeArray(column);
        freeArray(work);
    }
}

void quadLimitAt(const Vec4* net, int d1, int d2, const Vec4& pointError, double u, double v, RangeUse use,
                 Vec4* normal, CurvatureRecord& record)
{
    PartialDerivatives D;
    quadPartials(net, d1, d2, pointError, u, v, FirstLimitPartialOrder, D);
    double du = 0.5 - u, dv = 0.5 - v;
    const double longer = std::max(std::fabs(du), std::fabs(dv));
    if (longer == 0.0)
        du = dv = 1.0;
    else
        du /= longer, dv /= longer;
    if (!evaluateCurvatureLimit(D, du, dv, use, normal, record)) {
        quadPartials(net, d1, d2, pointError, u, v, LimitPartialOrder, D);
        evaluateCurvatureLimit(D, du, dv, use, normal, record);
    }
}

#if defined(__SSE2__)
using Lanes = CurvatureLanes;

static inline Vec4Lanes lanesOf(const Vec4* a, const Vec4* b)
{
    return Vec4Lanes{Lanes{a->x, b->x}, Lanes{a->y, b->y}, Lanes{a->z, b->z}, Lanes{a->w, b->w}};
}

// Samples (s0, t0) and (s1, t1) side by side: the arithmetic of
// sampleDerivatives and cornerFrameOnce lane by lane. False (nothing written)
// where the two samples would need different branches of it or either needs
// the limit path; the caller then takes them one by one.
__attribute__((always_inline)) static inline bool samplePair(const QuadSampling& qs, int s0, int t0, int s1, int t1,
                                                             Vec4* points, Vec4* normals, CurvatureRecord* first,
                                                             CurvatureRecord* second)
{
    const QuadGrid& grid = qs.grid;
    const int d1 = qs.d1, d2 = qs.d2, N = qs.N;
    const SampleStencil c0 = stencilOf(grid, d1, d2, N, s0, t0), c1 = stencilOf(grid, d1, d2, N, s1, t1);
    if ((c0.p >= 2) != (c1.p >= 2) || (c0.q >= 2) != (c1.q >= 2))
        return false;
    const Vec4Lanes P = lanesOf(c0.P, c1.P), A = lanesOf(c0.A, c1.A), B = lanesOf(c0.B, c1.B);
    const Lanes zero{0.0, 0.0};
    if (P.w[0] == 0.0 || P.w[1] == 0.0 || A.w[0] == 0.0 || A.w[1] == 0.0 || B.w[0] == 0.0 || B.w[1] == 0.0)
        return false;

    // cornerFrameOnce: quotients (x / 1 is x, so polynomial nets skip the division).
    const bool unitWeights = P.w[0] == 1.0 && P.w[1] == 1.0 && A.w[0] == 1.0 && A.w[1] == 1.0 && B.w[0] == 1.0 &&
                             B.w[1] == 1.0;
    Lanes px = P.x, py = P.y, pz = P.z, bx = B.x, by = B.y, bz = B.z, ax = A.x, ay = A.y, az = A.z;
    if (!unitWeights) {
        px = P.x / P.w, py = P.y / P.w, pz = P.z / P.w;
        bx = B.x / B.w, by = B.y / B.w, bz = B.z / B.w;
        ax = A.x / A.w, ay = A.y / A.w, az = A.z / A.w;
    }
    const Lanes toB[3] = {bx - px, by - py, bz - pz}, toA[3] = {ax - px, ay - py, az - pz};
    Lanes u[3];
    if (!laneNormals(toB, toA, qs.planeFactor, u))
        return false;
    const Lanes pw = unitWeights ? P.w : P.w / P.w;
    const Vec4& o = qs.origin.centre;
    for (int j = 0; j < 2; ++j) {
        normals[j] = Vec4{u[0][j], u[1][j], u[2][j], 0.0};
        points[j] = Vec4{px[j] + o.x, py[j] + o.y, pz[j] + o.z, pw[j]};
    }

    DerivativeLanes D;
    D.P = P;
    const Lanes p{double(c0.p), double(c1.p)}, q{double(c0.q), double(c1.q)};
    auto scaledDifference = [](Lanes f, const Vec4Lanes& Q, const Vec4Lanes& R) {
        return Vec4Lanes{f * (Q.x - R.x), f * (Q.y - R.y), f * (Q.z - R.z), f * (Q.w - R.w)};
    };
    auto secondDifference = [](Lanes f, const Vec4Lanes& Q2, const Vec4Lanes& Q, const Vec4Lanes& R) {
        return Vec4Lanes{f * (Q2.x - 2.0 * Q.x + R.x), f * (Q2.y - 2.0 * Q.y + R.y), f * (Q2.z - 2.0 * Q.z + R.z),
                         f * (Q2.w - 2.0 * Q.w + R.w)};
    };
    D.Pu = scaledDifference(q, B, P);
    D.Pv = scaledDifference(p, A, P);
    D.Puu = c0.q >= 2 ? secondDifference(Lanes{double(c0.q) * double(c0.q - 1), double(c1.q) * double(c1.q - 1)},
                                         lanesOf(c0.B2, c1.B2), B, P)
                      : Vec4Lanes{zero, zero, zero, zero};
    D.Pvv = c0.p >= 2 ? secondDifference(Lanes{double(c0.p) * double(c0.p - 1), double(c1.p) * double(c1.p - 1)},
                                         lanesOf(c0.A2, c1.A2), A, P)
                      : Vec4Lanes{zero, zero, zero, zero};
    const Vec4Lanes UV = lanesOf(c0.UV, c1.UV);
    const Lanes pq = Lanes{double(c0.p) * double(c0.q), double(c1.p) * double(c1.q)};
    D.Puv = Vec4Lanes{pq * (UV.x - A.x - B.x + P.x), pq * (UV.y - A.y - B.y + P.y), pq * (UV.z - A.z - B.z + P.z),
                      pq * (UV.w - A.w - B.w + P.w)};
    CurvatureRecord* const out[2] = {first, second};
    evaluateCurvatureLanes(D, out);
    return true;
}
#endif

QuadSampling prepareQuadSampling(const Vec4* controlPoints, int d1, int d2, int level)
{
    QuadSampling q;
    q.d1 = d1;
    q.d2 = d2;
    q.N = 1 << level;
    const int count = (d1 + 1) * (d2 + 1);
    q.origin = patchOrigin(controlPoints, count);
    q.net = allocVec4s(size_t(count));
    shiftNet(controlPoints, count, q.origin.centre, q.net);
    q.grid = makeQuadGrid(q.net, d1, d2, level);
    subdivideQuadGrid(q.grid, d1, d2, level);
    // Each pass of the subdivision takes d1 + d2 averages, the quotient one more step.
    q.planeFactor = tangentPlaneFactor(pointError(q.origin, level * (d1 + d2) + 1));
    q.partialError = homogeneousPointError(q.origin, d1 + d2);
    return q;
}

void releaseQuadSampling(QuadSampling& q)
{
    freeArray(q.grid.points);
    freeArray(q.net);
    q.grid.points = q.net = nullptr;
}

void quadSampleFrame(const QuadSampling& q, int s, int t, Vec4* point, Vec4* normal, CurvatureRecord* record)
{
    DerivativeTable D;
    bool regular = true;
    const Vec4* P = sampleDerivatives(q, s, t, point, normal, D, regular);
    if (regular)
        evaluateCurvature(*P, D, *record);
    else
        quadLimitAt(q.net, q.d1, q.d2, q.partialError, double(s) / q.N, double(t) / q.N, RangeUse::Track, normal,
                    *record);
}

void quadDeCasteljau(const Vec4* net, int e1, int e2, double u, double v, Vec4* row, Vec4* column, Vec4* out)
{
    for (int i = 0; i <= e1; ++i) {
        for (int j = 0; j <= e2; ++j)
            row[j] = net[i * (e2 + 1) + j];
        for (int r = 1; r <= e2; ++r)
            for (int j = 0; j <= e2 - r; ++j)
                combine(1.0 - v, row + j, v, row + j + 1, row + j);
        column[i] = row[0];
    }
    for (int r = 1; r <= e1; ++r)
        for (int i = 0; i <= e1 - r; ++i)
            combine(1.0 - u, column + i, u, column + i + 1, column + i);
    *out = column[0];
}

// Points, normals and curvatures of all samples from the subdivided grid, row
// t by row, in order. Two samples at a time where the processor has
// two-double vectors, the last one ((N + 1)^2 is odd) alone; the same values
// either way. Built twice like the subdivision (no fused operations in either).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
static void sampleGrid(const QuadSampling& q, SamplePoint* samplePoints, SampleNormal* sampleNormals,
                       CurvatureRecord* sampleCurvatures)
{
    const int N = q.N;
    const size_t side = size_t(N) + 1, count = side * side;
    auto single = [&](int s, int t) {
        size_t i = size_t(s) * side + size_t(t);
        Vec4 point, normal;
        quadSampleFrame(q, s, t, &point, &normal, sampleCurvatures + i);
        samplePoints[i] = samplePointOf(point);
        sampleNormals[i] = sampleNormalOf(normal);
    };
    size_t k = 0;  // position in the order of processing, t * side + s
    int s = 0, t = 0;  // sample k
    auto advance = [N](int& s, int& t) {
        if (++s > N)
            s = 0, ++t;
    };
#if defined(__SSE2__)
    for (; k + 1 < count; k += 2) {
        int s0 = s, t0 = t;
        advance(s, t);
        int s1 = s, t1 = t;
        advance(s, t);
        size_t i0 = size_t(s0) * side + size_t(t0), i1 = size_t(s1) * side + size_t(t1);
        Vec4 points[2], normals[2];
        if (samplePair(q, s0, t0, s1, t1, points, normals, sampleCurvatures + i0, sampleCurvatures + i1)) {
            samplePoints[i0] = samplePointOf(points[0]), samplePoints[i1] = samplePointOf(points[1]);
            sampleNormals[i0] = sampleNormalOf(normals[0]), sampleNormals[i1] = sampleNormalOf(normals[1]);
        } else {
            single(s0, t0);
            single(s1, t1);
        }
    }
#endif
    for (; k < count; ++k, advance(s, t))
        single(s, t);
}

void QuadBezier::evaluate(int level)
{
    releaseSamples();
    if (degreeU < 1 || degreeV < 1) {
        // No tangent plane to sample: the patch stays unevaluated and is not drawn.
        report("Warning: tensor-product patch of degree %d %d not evaluated \n", degreeU, degreeV);
        return;
    }
    if (level < 0)
        level = 0;
    if (level > 30)
        outOfMemory();  // (2^level + 1)^2 samples could never be held
    const int N = 1 << level;
    resolution = N;
    CurvatureRangeState rangeBefore;
    if (trimRegion)
        rangeBefore = saveCurvatureRange();
    const size_t count = sampleCount();
    samplePoints = allocSamplePoints(count);
    sampleNormals = allocSampleNormals(count);
    sampleCurvatures = reinterpret_cast<CurvatureRecord*>(allocDoubles(checkedProduct(count, 4)));

    QuadSampling sampling = prepareQuadSampling(controlPoints, degreeU, degreeV, level);
    sampleGrid(sampling, samplePoints, sampleNormals, sampleCurvatures);
    releaseQuadSampling(sampling);
    if (trimRegion)
        trimSamples(rangeBefore);

    if (hasNormalPatch) {
        if (normalDegreeU < 0 || normalDegreeV < 0) {
            report("Warning: normal patch of degree %d %d ignored \n", normalDegreeU, normalDegreeV);
        } else {
            report("using artificial normals\n");
            // One pair of work rows for the whole patch rather than per sample.
            Vec4* row = allocVec4s(size_t(normalDegreeV) + 1);
            Vec4* column = allocVec4s(size_t(normalDegreeU) + 1);
            for (int s = 0; s <= N; ++s)
                for (int t = 0; t <= N; ++t) {
                    Vec4 n;
                    quadDeCasteljau(normalPoints, normalDegreeU, normalDegreeV, double(s) / N, double(t) / N, row,
                                    column, &n);
                    normalize(&n);
                    sampleNormals[sampleIndex(s, t)] = sampleNormalOf(n);
                }
            freeArray(row);
            freeArray(column);
        }
    }
    normalFlipped = 0;
    evaluated = true;
}

void QuadBezier::drawSurface(bool smooth)
{
    if (!evaluated)
        return;
    if (sampleTrim) {
        drawTrimmedSurface(smooth);
        return;
    }
    glPushAttrib(GL_LIGHTING_BIT);
    if (!smooth)
        glShadeModel(GL_FLAT);
    drawnStride = drawStride();
    drawGridSurface(gridOfSamples(), drawnStride, normalFlipped);
    glPopAttrib();
}

void QuadBezier::drawMesh()
{
    if (pointCount <= 0 || degreeU < 1 || degreeV < 1)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const int d2 = degreeV;
    static std::vector<unsigned> quads;  // reused by every net
    quads.clear();
    for (int i = 0; i < degreeU; ++i)
        for (int j = 0; j < d2; ++j) {
            const unsigned corner[4] = {unsigned(i * (d2 + 1) + j), unsigned((i + 1) * (d2 + 1) + j),
                                        unsigned((i + 1) * (d2 + 1) + j + 1), unsigned(i * (d2 + 1) + j + 1)};
            quads.insert(quads.end(), corner, corner + 4);
        }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_DOUBLE, 0, controlPoints);
    glDrawElements(GL_QUADS, GLsizei(quads.size()), GL_UNSIGNED_INT, quads.data());
    glPopClientAttrib();
    glPopAttrib();
}

void QuadBezier::drawCurvature(int kind)
{
    if (!evaluated)
        return;
    if (sampleTrim) {
        drawTrimmedCurvature(kind);
        return;
    }
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    drawnStride = drawStride();
    drawGridCurvature(gridOfSamples(), drawnStride, kind, normalFlipped && changesSignWithNormal(kind));
    glPopAttrib();
}

void QuadBezier::gatherField(const SurfaceField& field, FieldMesh& out)
{
    out.clear();
    if (!evaluated)
        return;
    if (sampleTrim) {
        gatherTrimmedField(field, out);
        return;
    }
    drawnStride = drawStride();
    gatherGridField(gridOfSamples(), drawnStride, normalFlipped, field, out);
}

void QuadBezier::drawNeedles(int kind, double scale)
{
    if (!evaluated)
        return;
    // Left disabled on purpose: lighting is switched back on below, not restored.
    glDisable(GL_LIGHTING);
    if (sampleTrim) {
        // Only the samples inside the face.
        const int N = resolution;
        glBegin(GL_LINES);
        for (int s = 0; s <= N; ++s)
            for (int t = 0; t <= N; ++t) {
                size_t i = sampleIndex(s, t);
                if (sampleKept(i)) {
                    const Vec4 point = asPoint(samplePoints[i]), normal = asDirection(sampleNormals[i]);
                    drawNeedle(&point, &normal, curvatureValue(sampleCurvatures, int(i), kind), scale);
                }
            }
        glEnd();
    } else {
        drawnStride = drawStride();
        drawGridNeedles(gridOfSamples(), drawnStride, kind, scale);
    }
    glEnable(GL_LIGHTING);
}

void QuadBezier::drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    if (!evaluated)
        return;
    if (sampleTrim) {
        drawTrimmedLines(lightPoint, lightDirection, spacing, mode);
        return;
    }
    drawnStride = drawStride();
    drawGridStripes(gridOfSamples(), drawnStride, normalFlipped, lightPoint, lightDirection, spacing, mode);
}

void QuadBezier::flipNormal()
{
    if (!evaluated)
        return;
    const size_t count = sampleCount();
    for (size_t i = 0; i < count; ++i) {
        sampleNormals[i].x = -sampleNormals[i].x;
        sampleNormals[i].y = -sampleNormals[i].y;
        sampleNormals[i].z = -sampleNormals[i].z;
    }
    for (SampleNormal& n : cutNormals)
        n = SampleNormal{-n.x, -n.y, -n.z};
    normalFlipped ^= 1;
}
