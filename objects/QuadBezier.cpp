#include "objects/QuadBezier.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <cstring>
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


namespace {

// x + y as a double and its rounding error (Knuth's two-sum).
inline void twoSum(double x, double y, double* sum, double* error)
{
    const double s = x + y, z = s - x;
    *sum = s;
    *error = (x - (s - z)) + (y - z);
}

// A sum of a few exactly known terms, carried as an unevaluated pair hi + lo.
struct ExactSum {
    double hi = 0, lo = 0;
    void add(double x)
    {
        double e;
        twoSum(hi, x, &hi, &e);
        lo += e;
    }
    double value() const { return hi + lo; }
};

// One homogeneous component of a control point relative to the centre, x - c w,
// as hi + lo without rounding (c w split by a fused multiply-add).
struct ShiftedComponent {
    double hi, lo;
};
inline ShiftedComponent shiftedComponent(double x, double c, double w)
{
    const double product = c * w, productError = std::fma(c, w, -product);
    double hi, e;
    twoSum(x, -product, &hi, &e);
    return ShiftedComponent{hi, e - productError};
}

}  // namespace

void bernsteinValues(int d, double t, double* b)
{
    // Row k of the triangle holds B(k, i; t); built in place from its end.
    b[0] = 1.0;
    const double s = 1.0 - t;
    for (int k = 1; k <= d; ++k) {
        b[k] = t * b[k - 1];
        for (int i = k - 1; i >= 1; --i)
            b[i] = s * b[i] + t * b[i - 1];
        b[0] = s * b[0];
    }
}

QuadSampling prepareQuadSampling(const Vec4* controlPoints, int d1, int d2, int level)
{
    QuadSampling q;
    q.d1 = d1;
    q.d2 = d2;
    q.N = 1 << level;
    const int count = (d1 + 1) * (d2 + 1);
    const size_t side = size_t(q.N) + 1;
    // Every table in one allocation: the workers of a load share the
    // allocator, and a patch's dozen allocations had them wait for each other.
    size_t bytes = 0;
    auto add = [&bytes](size_t n, size_t size) {
        const size_t more = checkedProduct(n, size);
        if (more > SIZE_MAX - bytes)
            outOfMemory();
        bytes += more;
    };
    add(size_t(count), sizeof(Vec4));
    for (int a = 0; a <= 2; ++a) {
        for (int b = 0; a + b <= 2; ++b)
            if (a + b > 0 && d1 - a >= 0 && d2 - b >= 0)
                add(size_t(d1 - a + 1) * size_t(d2 - b + 1), sizeof(Vec4));
        if (d1 - a >= 0)
            add(checkedProduct(side, size_t(d1 - a + 1)), 2 * sizeof(double));
        if (d2 - a >= 0)
            add(checkedProduct(side, size_t(d2 - a + 1)), sizeof(double));
    }
    q.storage = allocBytes(bytes, 1);
    char* next = static_cast<char*>(q.storage);
    auto take = [&next](size_t n, size_t size) {
        void* p = next;
        next += n * size;
        return p;
    };
    q.origin = patchOrigin(controlPoints, count);
    q.net = static_cast<Vec4*>(take(size_t(count), sizeof(Vec4)));
    shiftNet(controlPoints, count, q.origin.centre, q.net);
    // The point and derivatives are Bernstein sums of at most d1 + d2 + 2
    // steps each, the quotient one more.
    q.planeFactor = tangentPlaneFactor(pointError(q.origin, d1 + d2 + 1));
    q.partialError = homogeneousPointError(q.origin, d1 + d2);

    // Differences of orders a along u and b along v: their weights are the
    // signed binomials, (1), (-1, 1) or (1, -2, 1), applied to exact values.
    // With every weight 1 the centre cancels from them, and the net's own
    // coordinates are exact: a first difference is then one correctly
    // rounded subtraction.
    bool polynomial = true;
    for (int p = 0; p < count && polynomial; ++p)
        polynomial = controlPoints[p].w == 1.0;
    std::vector<ShiftedComponent> exact;
    const Vec4& o = q.origin.centre;
    if (!polynomial) {
        // The shifted net exactly, as pairs hi + lo per component.
        exact.resize(size_t(count) * 4);
        for (int p = 0; p < count; ++p) {
            const Vec4& c = controlPoints[p];
            exact[size_t(p) * 4 + 0] = shiftedComponent(c.x, o.x, c.w);
            exact[size_t(p) * 4 + 1] = shiftedComponent(c.y, o.y, c.w);
            exact[size_t(p) * 4 + 2] = shiftedComponent(c.z, o.z, c.w);
            exact[size_t(p) * 4 + 3] = ShiftedComponent{c.w, 0.0};
        }
    }
    static const double weights[3][3] = {{1, 0, 0}, {-1, 1, 0}, {1, -2, 1}};
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b) {
            q.differences[a][b] = nullptr;
            if (a == 0 && b == 0) {
                q.differences[0][0] = q.net;
                continue;
            }
            const int e1 = d1 - a, e2 = d2 - b;
            if (e1 < 0 || e2 < 0)
                continue;
            Vec4* out = static_cast<Vec4*>(take(size_t(e1 + 1) * size_t(e2 + 1), sizeof(Vec4)));
            for (int i = 0; i <= e1; ++i)
                for (int j = 0; j <= e2; ++j) {
                    Vec4& d = out[i * (e2 + 1) + j];
                    const int first = i * (d2 + 1) + j;
                    if (polynomial && a + b == 1) {
                        const Vec4 &p0 = controlPoints[first], &p1 = controlPoints[first + (a ? d2 + 1 : 1)];
                        d = Vec4{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0.0};
                        continue;
                    }
                    double value[4];
                    for (int k = 0; k < (polynomial ? 3 : 4); ++k) {
                        ExactSum sum;
                        for (int x = 0; x <= a; ++x)
                            for (int y = 0; y <= b; ++y) {
                                const double f = weights[a][x] * weights[b][y];
                                const int at = first + x * (d2 + 1) + y;
                                if (polynomial) {
                                    sum.add(f * (&controlPoints[at].x)[k]);
                                    continue;
                                }
                                const ShiftedComponent& v = exact[size_t(at) * 4 + size_t(k)];
                                sum.add(f * v.hi);
                                sum.lo += f * v.lo;
                            }
                        value[k] = sum.value();
                    }
                    d = Vec4{value[0], value[1], value[2], polynomial ? 0.0 : value[3]};
                }
            q.differences[a][b] = out;
        }
    // The Bernstein values of degrees d - 0, d - 1 and d - 2 at every sample's u and v.
    for (int a = 0; a <= 2; ++a) {
        q.basisU[a] = d1 - a >= 0 ? static_cast<double*>(take(side * size_t(d1 - a + 1), sizeof(double))) : nullptr;
        q.basisV[a] = d2 - a >= 0 ? static_cast<double*>(take(side * size_t(d2 - a + 1), sizeof(double))) : nullptr;
        for (size_t s = 0; s < side; ++s) {
            const double t = double(s) / q.N;
            if (q.basisU[a])
                bernsteinValues(d1 - a, t, q.basisU[a] + s * size_t(d1 - a + 1));
            if (q.basisV[a])
                bernsteinValues(d2 - a, t, q.basisV[a] + s * size_t(d2 - a + 1));
        }
        q.basisAcross[a] = nullptr;
        if (q.basisU[a]) {
            const size_t terms = size_t(d1 - a + 1);
            q.basisAcross[a] = static_cast<double*>(take(side * terms, sizeof(double)));
            for (size_t s = 0; s < side; ++s)
                for (size_t i = 0; i < terms; ++i)
                    q.basisAcross[a][i * side + s] = q.basisU[a][s * terms + i];
        }
    }
    return q;
}

void releaseQuadSampling(QuadSampling& q)
{
    freeArray(q.storage);
    q.storage = nullptr;
    for (int a = 0; a <= 2; ++a)
        q.basisU[a] = q.basisV[a] = q.basisAcross[a] = nullptr;
    q.net = nullptr;
    for (auto& row : q.differences)
        for (Vec4*& p : row)
            p = nullptr;
}

namespace {

// A homogeneous point as one vector of four doubles (one AVX operation, or
// two SSE2 ones). Such vectors stay inside this file.
using Quad = double __attribute__((vector_size(32)));
#pragma GCC diagnostic ignored "-Wpsabi"

inline Quad loadQuad(const Vec4& p)
{
    Quad q;
    std::memcpy(&q, &p, sizeof q);
    return q;
}

inline Vec4 storeQuad(const Quad& q)
{
    Vec4 p;
    std::memcpy(&p, &q, sizeof p);
    return p;
}

inline Quad splat(double x) { return Quad{x, x, x, x}; }

// The sum of b[j] p[j], j = 0 ... d, in this order.
__attribute__((always_inline)) inline Quad bernsteinSum(const double* b, const Vec4* p, int d)
{
    Quad sum = splat(0.0);
    for (int j = 0; j <= d; ++j)
        sum += splat(b[j]) * loadQuad(p[j]);
    return sum;
}

__attribute__((always_inline)) inline void rowAt(const QuadSampling& q, const double* const basisV[3], QuadRow* row)
{
    const int d1 = q.d1, d2 = q.d2;
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b) {
            const Vec4* net = q.differences[a][b];
            const int e1 = d1 - a, e2 = d2 - b;
            if (!net)
                continue;
            Vec4* out = row->columns[a][b];
            for (int i = 0; i <= e1; ++i)
                out[i] = storeQuad(bernsteinSum(basisV[b], net + size_t(i) * size_t(e2 + 1), e2));
        }
}

__attribute__((always_inline)) inline bool jetAt(const QuadSampling& q, const QuadRow& row,
                                                 const double* const basisU[3], QuadJet* jet)
{
    const int d1 = q.d1, d2 = q.d2;
    // The sums that share a row of Bernstein values in one pass: (P, Pv, Pvv)
    // of degree d1, (Pu, Puv) of d1 - 1, Puu of d1 - 2.
    Quad P = splat(0.0), Pv = P, Pvv = P, Pu = P, Puv = P, Puu = P;
    const Vec4 *c00 = row.columns[0][0], *c01 = row.columns[0][1], *c02 = row.columns[0][2];
    const double* b0 = basisU[0];
    if (q.differences[0][1] && q.differences[0][2]) {
        for (int i = 0; i <= d1; ++i) {
            const Quad b = splat(b0[i]);
            P += b * loadQuad(c00[i]);
            Pv += b * loadQuad(c01[i]);
            Pvv += b * loadQuad(c02[i]);
        }
    } else {
        P = bernsteinSum(b0, c00, d1);
        if (q.differences[0][1])
            Pv = bernsteinSum(b0, c01, d1);
    }
    if (q.differences[1][0]) {
        const Vec4 *c10 = row.columns[1][0], *c11 = row.columns[1][1];
        const double* b1 = basisU[1];
        if (q.differences[1][1]) {
            for (int i = 0; i < d1; ++i) {
                const Quad b = splat(b1[i]);
                Pu += b * loadQuad(c10[i]);
                Puv += b * loadQuad(c11[i]);
            }
        } else {
            Pu = bernsteinSum(b1, c10, d1 - 1);
        }
    }
    if (q.differences[2][0])
        Puu = bernsteinSum(basisU[2], row.columns[2][0], d1 - 2);
    jet->P = storeQuad(P);
    jet->Pu = storeQuad(splat(double(d1)) * Pu);
    jet->Pv = storeQuad(splat(double(d2)) * Pv);
    jet->Puu = storeQuad(splat(double(d1) * double(d1 - 1)) * Puu);
    jet->Puv = storeQuad(splat(double(d1) * double(d2)) * Puv);
    jet->Pvv = storeQuad(splat(double(d2) * double(d2 - 1)) * Pvv);

    // The point: P / w (x / 1 is x, so polynomial nets get their sums'
    // bits) with the origin added back, all four components at once.
    const double w = jet->P.w;
    const Vec4& o = q.origin.centre;
    jet->point = storeQuad(P / splat(w) + Quad{o.x, o.y, o.z, 0.0});
    return w != 0.0;
}

// The normal along S_u x S_v, here A x B for A = w P_u - w_u P = w^2 S_u (B
// the same along v), as lanes of a number type T (one sample or two). The
// test of the limit path's tangent plane takes the edges S_u / d1 and
// S_v / d2 of the first de Casteljau level; multiplied out, it needs no
// division. Writes n x, y, z and returns the lost test's left minus right side.
template <class T>
__attribute__((always_inline)) inline T normalOf(const T* P, const T* Pu, const T* Pv, double d1, double d2,
                                                 double factor, T* n)
{
    const T w = P[3];
    const T ax = w * Pu[0] - Pu[3] * P[0], ay = w * Pu[1] - Pu[3] * P[1], az = w * Pu[2] - Pu[3] * P[2];
    const T bx = w * Pv[0] - Pv[3] * P[0], by = w * Pv[1] - Pv[3] * P[1], bz = w * Pv[2] - Pv[3] * P[2];
    const T nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const T n2 = nx * nx + ny * ny + nz * nz;
    const T w2 = w * w;
    const T lost = (d2 * d2) * (ax * ax + ay * ay + az * az) + (d1 * d1) * (bx * bx + by * by + bz * bz);
    n[0] = nx, n[1] = ny, n[2] = nz;
    return n2 - (factor * (w2 * w2)) * lost;
}

// The unit normal of one jet; false where the tangent plane is lost.
__attribute__((always_inline)) inline bool frameOf(const QuadSampling& q, QuadJet* jet)
{
    double n[3];
    const double margin = normalOf(&jet->P.x, &jet->Pu.x, &jet->Pv.x, q.d1, q.d2, q.planeFactor, n);
    if (!(margin > 0))
        return false;
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    jet->normal = Vec4{n[0] / l, n[1] / l, n[2] / l, 0.0};
    return true;
}

}  // namespace

void quadRowAt(const QuadSampling& q, const double* const basisV[3], QuadRow* row) { rowAt(q, basisV, row); }

QuadRow::QuadRow(int d1)
{
    const size_t size = size_t(d1 + 1) * 6;
    if (size > sizeof small / sizeof *small)
        storage.resize(size);
    Vec4* p = storage.empty() ? small : storage.data();
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b, p += d1 + 1)
            columns[a][b] = p;
}

bool quadJetAt(const QuadSampling& q, const QuadRow& row, const double* const basisU[3], QuadJet* jet)
{
    return jetAt(q, row, basisU, jet) && frameOf(q, jet);
}

// The table evaluateCurvature reads, from a jet.
static inline DerivativeTable tableOf(const QuadJet& jet)
{
    DerivativeTable D;
    D[0][0] = jet.P;
    D[0][1] = jet.Pu;
    D[1][0] = jet.Pv;
    D[0][2] = jet.Puu;
    D[1][1] = jet.Puv;
    D[2][0] = jet.Pvv;
    D[1][2] = D[2][1] = D[2][2] = Vec4{0, 0, 0, 0};
    return D;
}

// The sample's normal and curvature from its jet, or where the tangent plane
// is lost (or the weight 0) as the limits at (u, v).
static inline void finishFrame(const QuadSampling& q, bool regular, const QuadJet& jet, double u, double v,
                               RangeUse use, Vec4* point, Vec4* normal, CurvatureRecord* record)
{
    *point = jet.point;
    if (regular) {
        *normal = jet.normal;
        if (use == RangeUse::Track)
            evaluateCurvature(jet.P, tableOf(jet), *record);
        else
            *record = curvatureAt(jet.P, tableOf(jet));
        return;
    }
    quadLimitAt(q.net, q.d1, q.d2, q.partialError, u, v, use, normal, *record);
}

void quadFrameAt(const QuadSampling& q, double u, double v, RangeUse use, Vec4* point, Vec4* normal,
                 CurvatureRecord* record)
{
    std::vector<double> values(size_t(q.d1 + q.d2 + 2) * 3);
    const double* basisU[3] = {nullptr, nullptr, nullptr};
    const double* basisV[3] = {nullptr, nullptr, nullptr};
    double* next = values.data();
    for (int a = 0; a <= 2; ++a) {
        if (q.d1 - a >= 0) {
            bernsteinValues(q.d1 - a, u, next);
            basisU[a] = next;
            next += q.d1 - a + 1;
        }
        if (q.d2 - a >= 0) {
            bernsteinValues(q.d2 - a, v, next);
            basisV[a] = next;
            next += q.d2 - a + 1;
        }
    }
    QuadRow row(q.d1);
    quadRowAt(q, basisV, &row);
    QuadJet jet;
    const bool regular = quadJetAt(q, row, basisU, &jet);
    finishFrame(q, regular, jet, u, v, use, point, normal, record);
}

// The Bernstein values of sample s (along u) or t (along v) from the tables.
static inline void basesAt(const QuadSampling& q, int s, int t, const double* basisU[3], const double* basisV[3])
{
    for (int a = 0; a <= 2; ++a) {
        basisU[a] = q.basisU[a] ? q.basisU[a] + size_t(s) * size_t(q.d1 - a + 1) : nullptr;
        basisV[a] = q.basisV[a] ? q.basisV[a] + size_t(t) * size_t(q.d2 - a + 1) : nullptr;
    }
}

void quadSampleFrame(const QuadSampling& q, int s, int t, Vec4* point, Vec4* normal, CurvatureRecord* record)
{
    const double* basisU[3];
    const double* basisV[3];
    basesAt(q, s, t, basisU, basisV);
    QuadRow row(q.d1);
    quadRowAt(q, basisV, &row);
    QuadJet jet;
    const bool regular = quadJetAt(q, row, basisU, &jet);
    finishFrame(q, regular, jet, double(s) / q.N, double(t) / q.N, RangeUse::Track, point, normal, record);
}

#if defined(__SSE2__)
namespace {

using Lanes4 = CurvatureLanes4;

inline Lanes4 squareRoot(Lanes4 x)
{
    const __m128d low = _mm_sqrt_pd(__m128d{x[0], x[1]}), high = _mm_sqrt_pd(__m128d{x[2], x[3]});
    return Lanes4{low[0], low[1], high[0], high[1]};
}

// Samples s ... s + 3 of row t, lane k holding sample s + k: each lane takes
// the very operations of jetAt, frameOf and evaluateCurvature in their order
// (the sums across the lanes component by component), so the samples are
// those of quadSampleFrame bit for bit. False, with nothing written, where a
// sample has weight 0 or needs the limit path.
__attribute__((always_inline)) inline bool sampleFour(const QuadSampling& q, const QuadRow& row, int s, int t,
                                                      SamplePoint* samplePoints, SampleNormal* sampleNormals,
                                                      CurvatureRecord* sampleCurvatures)
{
    const int d1 = q.d1, d2 = q.d2;
    const size_t side = size_t(q.N) + 1;
    // The sum of B(d1 - a, i) c[i] over i = 0 ... e, from 0 in this order, per component.
    auto sum = [&](int a, const Vec4* c, int e, Lanes4* out) {
        const double* values = q.basisAcross[a] + size_t(s);
        Lanes4 x{}, y{}, z{}, w{};
        for (int i = 0; i <= e; ++i, values += side) {
            Lanes4 b;
            std::memcpy(&b, values, sizeof b);
            x += b * c[i].x;
            y += b * c[i].y;
            z += b * c[i].z;
            w += b * c[i].w;
        }
        out[0] = x, out[1] = y, out[2] = z, out[3] = w;
    };
    // A sum of no net is 0, as jetAt leaves it. (Set lane by lane: an
    // initialiser of the arrays becomes a slow string store.)
    auto sumOrZero = [&](int a, int b, int e, Lanes4* out) {
        if (q.differences[a][b]) {
            sum(a, row.columns[a][b], e, out);
            return;
        }
        for (int c = 0; c < 4; ++c)
            out[c] = Lanes4{0.0, 0.0, 0.0, 0.0};
    };
    Lanes4 P[4], Pu[4], Pv[4], Puu[4], Puv[4], Pvv[4];
    sum(0, row.columns[0][0], d1, P);
    sumOrZero(0, 1, d1, Pv);
    sumOrZero(0, 2, d1, Pvv);
    sumOrZero(1, 0, d1 - 1, Pu);
    sumOrZero(1, 1, d1 - 1, Puv);
    sumOrZero(2, 0, d1 - 2, Puu);
    const double fu = d1, fv = d2, fuu = double(d1) * double(d1 - 1), fuv = double(d1) * double(d2),
                 fvv = double(d2) * double(d2 - 1);
    for (int c = 0; c < 4; ++c) {
        Pu[c] = fu * Pu[c];
        Pv[c] = fv * Pv[c];
        Puu[c] = fuu * Puu[c];
        Puv[c] = fuv * Puv[c];
        Pvv[c] = fvv * Pvv[c];
    }
    const Lanes4 w = P[3];
    Lanes4 n[3];
    const Lanes4 margin = normalOf(P, Pu, Pv, double(d1), double(d2), q.planeFactor, n);
    for (int k = 0; k < 4; ++k)
        if (w[k] == 0.0 || !(margin[k] > 0))
            return false;
    const Lanes4 l = squareRoot(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const Lanes4 nx = n[0] / l, ny = n[1] / l, nz = n[2] / l;
    const Vec4& o = q.origin.centre;
    const Lanes4 px = P[0] / w + o.x, py = P[1] / w + o.y, pz = P[2] / w + o.z;
    auto lanes = [](const Lanes4* v) { return Vec4Lanes4{v[0], v[1], v[2], v[3]}; };
    const DerivativeLanes4 D{lanes(P), lanes(Pu), lanes(Pv), lanes(Puu), lanes(Puv), lanes(Pvv)};
    CurvatureRecord* out[4];
    for (int k = 0; k < 4; ++k)
        out[k] = sampleCurvatures + size_t(s + k) * side + size_t(t);
    evaluateCurvatureLanes4(D, out);
    for (int k = 0; k < 4; ++k) {
        const size_t i = size_t(s + k) * side + size_t(t);
        samplePoints[i] = SamplePoint{px[k], py[k], pz[k]};
        sampleNormals[i] = SampleNormal{nx[k], ny[k], nz[k]};
    }
    return true;
}

}  // namespace
#endif

// Points, normals and curvatures of all samples, row t (fixed v) by row: the
// derivative nets reduced along v once a row, then each sample's sums along
// u, four samples at a time where the processor has vectors of doubles (the
// rest, and a four that needs the limit path, one by one; the same values
// either way). Built twice (no fused operations in either: the same bits).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
static void sampleGrid(const QuadSampling& q, SamplePoint* samplePoints, SampleNormal* sampleNormals,
                       CurvatureRecord* sampleCurvatures)
{
    const int N = q.N;
    const size_t side = size_t(N) + 1;
    QuadRow row(q.d1);
    const double* basisU[3];
    const double* basisV[3];
    for (int t = 0; t <= N; ++t) {
        basesAt(q, 0, t, basisU, basisV);
        rowAt(q, basisV, &row);
        auto single = [&](int s) {
            QuadJet jet;
            basesAt(q, s, t, basisU, basisV);
            const bool regular = jetAt(q, row, basisU, &jet) && frameOf(q, &jet);
            Vec4 point, normal;
            const size_t i = size_t(s) * side + size_t(t);
            finishFrame(q, regular, jet, double(s) / N, double(t) / N, RangeUse::Track, &point, &normal,
                        sampleCurvatures + i);
            samplePoints[i] = samplePointOf(point);
            sampleNormals[i] = sampleNormalOf(normal);
        };
        int s = 0;
#if defined(__SSE2__)
        for (; s + 3 <= N; s += 4)
            if (!sampleFour(q, row, s, t, samplePoints, sampleNormals, sampleCurvatures))
                for (int k = 0; k < 4; ++k)
                    single(s + k);
#endif
        for (; s <= N; ++s)
            single(s);
    }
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
    allocateSamples(count);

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

bool QuadBezier::addSurface(SurfaceBatch& batch)
{
    if (!evaluated)
        return true;
    if (sampleTrim) {
        addTrimmedSurface(batch);
        return true;
    }
    drawnStride = drawStride();
    addGridSurface(gridOfSamples(), drawnStride, normalFlipped, batch);
    return true;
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
