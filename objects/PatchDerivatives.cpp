#include "objects/PatchDerivatives.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/CurvatureLimit.h"
#include "geometry/PatchOrigin.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"

namespace {

// out += f p over all four components.
inline void addScaled(Vec4* out, double f, const Vec4& p)
{
    out->x += f * p.x;
    out->y += f * p.y;
    out->z += f * p.z;
    out->w += f * p.w;
}

// The net relative to its own origin (shiftNet), kept on the stack up to the
// size of a triangular working net.
class ShiftedNet {
public:
    ShiftedNet(const Vec4* net, int count)
        : origin(patchOrigin(net, count)),
          points(size_t(count) <= sizeof small / sizeof *small ? small : (big.resize(size_t(count)), big.data()))
    {
        shiftNet(net, count, origin.centre, points);
    }
    const Vec4& operator[](int i) const { return points[i]; }
    const Vec4* data() const { return points; }
    PatchOrigin origin;

private:
    Vec4 small[TriWorkingNetSize];
    std::vector<Vec4> big;
    Vec4* points;
};

// Working storage of a few doubles: on the stack up to a size that covers the
// usual degrees, on the heap beyond it.
class Scratch {
public:
    explicit Scratch(size_t n) : data(n <= sizeof small / sizeof *small ? small : (big.resize(n), big.data())) {}
    double& operator[](size_t i) { return data[i]; }
    double* get() { return data; }

private:
    double small[128];
    std::vector<double> big;
    double* data;
};

// Bernstein values of degree d at t (b), with their first (db) and second
// (ddb) derivatives; each holds d + 1 entries.
void bernsteinJet(int d, double t, double* b, double* db, double* ddb)
{
    // row[i] = B(k, i) after step k; the rows of degree d - 1 and d - 2 are kept.
    const size_t size = size_t(d) + 1;
    Scratch row(size), last(size), beforeLast(size);
    for (size_t i = 0; i < size; ++i)
        row[i] = last[i] = beforeLast[i] = 0.0;
    row[0] = 1.0;
    for (int k = 0; k <= d; ++k) {
        for (int i = k; i >= 0 && k > 0; --i)
            row[i] = (i < k ? (1 - t) * row[i] : 0.0) + (i > 0 ? t * row[i - 1] : 0.0);
        if (k == d - 2)
            for (int i = 0; i <= k; ++i)
                beforeLast[i] = row[i];
        if (k == d - 1)
            for (int i = 0; i <= k; ++i)
                last[i] = row[i];
    }
    // Entries beyond a row's degree are 0, so they need no test.
    auto at = [](Scratch& r, int i) { return i >= 0 ? r[size_t(i)] : 0.0; };
    for (int i = 0; i <= d; ++i) {
        b[i] = row[i];
        db[i] = d * (at(last, i - 1) - at(last, i));
        ddb[i] = double(d) * (d - 1) * (at(beforeLast, i - 2) - 2 * at(beforeLast, i - 1) + at(beforeLast, i));
    }
}

// Triangular Bernstein values of degree m <= MaxTriDegree at (u1, u2, u3), in
// triIndex order: B(i, j, k) = m! / (i! j! k!) u1^i u2^j u3^k at triIndex(k, j, m).
// `out` holds TriWorkingNetSize doubles.
void triBernstein(int m, double u1, double u2, double u3, double* out)
{
    double work[TriWorkingNetSize];
    // Level L is built from level L - 1 in the other array, ending in `out`.
    double* level = m % 2 == 0 ? out : work;
    double* next = m % 2 == 0 ? work : out;
    level[0] = 1.0;
    for (int L = 1; L <= m; ++L) {
        for (int k = 0; k <= L; ++k)
            for (int j = 0; j <= L - k; ++j) {
                const int i = L - j - k;
                double value = 0.0;
                if (i > 0)
                    value += u1 * level[triIndex(k, j, L - 1)];
                if (j > 0)
                    value += u2 * level[triIndex(k, j - 1, L - 1)];
                if (k > 0)
                    value += u3 * level[triIndex(k - 1, j, L - 1)];
                next[triIndex(k, j, L)] = value;
            }
        std::swap(level, next);
    }
}

}  // namespace

void quadDerivatives(const QuadBezier& patch, double u, double v, PatchDerivatives* out)
{
    const int d1 = patch.degreeU, d2 = patch.degreeV;
    Scratch bu(size_t(d1) + 1), dbu(size_t(d1) + 1), ddbu(size_t(d1) + 1);
    Scratch bv(size_t(d2) + 1), dbv(size_t(d2) + 1), ddbv(size_t(d2) + 1);
    bernsteinJet(d1, u, bu.get(), dbu.get(), ddbu.get());
    bernsteinJet(d2, v, bv.get(), dbv.get(), ddbv.get());
    const ShiftedNet net(patch.controlPoints, (d1 + 1) * (d2 + 1));
    *out = PatchDerivatives{};
    out->origin = net.origin;
    for (int i = 0; i <= d1; ++i)
        for (int j = 0; j <= d2; ++j) {
            const Vec4& p = net[i * (d2 + 1) + j];
            const size_t a = size_t(i), b = size_t(j);
            addScaled(&out->point, bu[a] * bv[b], patch.controlPoints[i * (d2 + 1) + j]);
            addScaled(&out->P, bu[a] * bv[b], p);
            addScaled(&out->Pu, dbu[a] * bv[b], p);
            addScaled(&out->Pv, bu[a] * dbv[b], p);
            addScaled(&out->Puu, ddbu[a] * bv[b], p);
            addScaled(&out->Puv, dbu[a] * dbv[b], p);
            addScaled(&out->Pvv, bu[a] * ddbv[b], p);
        }
}

void triDerivatives(const TriBezier& patch, double u1, double u2, PatchDerivatives* out)
{
    const int n = patch.degree;
    const double u3 = 1.0 - u1 - u2;
    const ShiftedNet net(patch.controlPoints, triPointCount(n));
    *out = PatchDerivatives{};
    out->origin = net.origin;
    double b[TriWorkingNetSize];
    triBernstein(n, u1, u2, u3, b);
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            addScaled(&out->point, b[triIndex(k, j, n)], patch.controlPoints[triIndex(k, j, n)]);
            addScaled(&out->P, b[triIndex(k, j, n)], net[triIndex(k, j, n)]);
        }
    if (n >= 1) {
        // Pu = n sum B(mu) (P(mu + e1) - P(mu + e3)), Pv likewise with e2.
        triBernstein(n - 1, u1, u2, u3, b);
        for (int k = 0; k <= n - 1; ++k)
            for (int j = 0; j <= n - 1 - k; ++j) {
                const double f = n * b[triIndex(k, j, n - 1)];
                const Vec4& p1 = net[triIndex(k, j, n)];          // mu + e1
                const Vec4& p2 = net[triIndex(k, j + 1, n)];      // mu + e2
                const Vec4& p3 = net[triIndex(k + 1, j, n)];      // mu + e3
                addScaled(&out->Pu, f, p1);
                addScaled(&out->Pu, -f, p3);
                addScaled(&out->Pv, f, p2);
                addScaled(&out->Pv, -f, p3);
            }
    }
    if (n >= 2) {
        triBernstein(n - 2, u1, u2, u3, b);
        for (int k = 0; k <= n - 2; ++k)
            for (int j = 0; j <= n - 2 - k; ++j) {
                const double f = double(n) * (n - 1) * b[triIndex(k, j, n - 2)];
                const Vec4& p11 = net[triIndex(k, j, n)];          // mu + 2 e1
                const Vec4& p12 = net[triIndex(k, j + 1, n)];      // mu + e1 + e2
                const Vec4& p13 = net[triIndex(k + 1, j, n)];      // mu + e1 + e3
                const Vec4& p22 = net[triIndex(k, j + 2, n)];      // mu + 2 e2
                const Vec4& p23 = net[triIndex(k + 1, j + 1, n)];  // mu + e2 + e3
                const Vec4& p33 = net[triIndex(k + 2, j, n)];      // mu + 2 e3
                addScaled(&out->Puu, f, p11);
                addScaled(&out->Puu, -2 * f, p13);
                addScaled(&out->Puu, f, p33);
                addScaled(&out->Puv, f, p12);
                addScaled(&out->Puv, -f, p13);
                addScaled(&out->Puv, -f, p23);
                addScaled(&out->Puv, f, p33);
                addScaled(&out->Pvv, f, p22);
                addScaled(&out->Pvv, -2 * f, p23);
                addScaled(&out->Pvv, f, p33);
            }
    }
}

bool bezierDerivatives(const Object* object, double u, double v, PatchDerivatives* out)
{
    if (auto* quad = dynamic_cast<const QuadBezier*>(object)) {
        if (quad->degreeU < 1 || quad->degreeV < 1 || !quad->controlPoints)
            return false;
        quadDerivatives(*quad, u, v, out);
        return true;
    }
    if (auto* tri = dynamic_cast<const TriBezier*>(object)) {
        if (tri->degree < 1 || tri->degree > MaxTriDegree || !tri->controlPoints)
            return false;
        triDerivatives(*tri, u, v, out);
        return true;
    }
    return false;
}

bool euclideanJet(const PatchDerivatives& d, SurfaceJet* out)
{
    const double w = d.P.w;
    if (w == 0.0 || d.point.w == 0.0)
        return false;
    auto part = [](const Vec4& v) { return Vec4{v.x, v.y, v.z, 0.0}; };
    auto add = [](Vec4& a, double f, const Vec4& b) {
        a.x += f * b.x;
        a.y += f * b.y;
        a.z += f * b.z;
    };
    auto scale = [](Vec4& a, double f) {
        a.x *= f;
        a.y *= f;
        a.z *= f;
    };
    Vec4 S = part(d.P);
    scale(S, 1 / w);
    // S_a = (p_a - w_a S) / w
    Vec4 Su = part(d.Pu), Sv = part(d.Pv);
    add(Su, -d.Pu.w, S);
    add(Sv, -d.Pv.w, S);
    scale(Su, 1 / w);
    scale(Sv, 1 / w);
    // S_ab = (p_ab - w_a S_b - w_b S_a - w_ab S) / w
    Vec4 Suu = part(d.Puu), Suv = part(d.Puv), Svv = part(d.Pvv);
    add(Suu, -2 * d.Pu.w, Su);
    add(Suu, -d.Puu.w, S);
    add(Suv, -d.Pu.w, Sv);
    add(Suv, -d.Pv.w, Su);
    add(Suv, -d.Puv.w, S);
    add(Svv, -2 * d.Pv.w, Sv);
    add(Svv, -d.Pvv.w, S);
    scale(Suu, 1 / w);
    scale(Suv, 1 / w);
    scale(Svv, 1 / w);
    Vec4 point = part(d.point);
    scale(point, 1 / d.point.w);
    point.w = 1.0;
    *out = SurfaceJet{point, Su, Sv, Suu, Suv, Svv};
    return true;
}

Vec4 relativePoint(const PatchDerivatives& d)
{
    const Vec4& o = d.origin.centre;
    const double w = d.P.w;
    return Vec4{d.P.x / w + o.x, d.P.y / w + o.y, d.P.z / w + o.z, 1.0};
}

CurvatureRecord curvatureOf(const PatchDerivatives& d)
{
    DerivativeTable table{};
    table[0][1] = d.Pu;
    table[1][0] = d.Pv;
    table[0][2] = d.Puu;
    table[1][1] = d.Puv;
    table[2][0] = d.Pvv;
    return curvatureAt(d.P, table);
}

PatchCurvature bezierCurvature(const Object* object, double u, double v, const PatchDerivatives& d,
                               const SurfaceJet& jet)
{
    PatchCurvature out{Vec4{0, 0, 0, 0}, curvatureOf(d), false};
    const auto* quad = dynamic_cast<const QuadBezier*>(object);
    const auto* tri = quad ? nullptr : dynamic_cast<const TriBezier*>(object);
    if (!quad && !tri)
        return out;
    // The sampling test on the first de Casteljau edges at the parameter,
    // S_u and S_v over their degrees, and the error of their end points.
    const double edgeU = quad ? quad->degreeU : tri->degree, edgeV = quad ? quad->degreeV : tri->degree;
    const int steps = quad ? quad->degreeU + quad->degreeV : tri->degree;
    const Vec4 e1{jet.Su.x / edgeU, jet.Su.y / edgeU, jet.Su.z / edgeU, 0.0};
    const Vec4 e2{jet.Sv.x / edgeV, jet.Sv.y / edgeV, jet.Sv.z / edgeV, 0.0};
    Vec4 n;
    cross(&e1, &e2, &n);
    const double n2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (!tangentPlaneLost(n2, e1.x * e1.x + e1.y * e1.y + e1.z * e1.z, e2.x * e2.x + e2.y * e2.y + e2.z * e2.z,
                          tangentPlaneFactor(pointError(d.origin, steps)))) {
        const double l = std::sqrt(n2);
        out.normal = Vec4{n.x / l, n.y / l, n.z / l, 0.0};
        return out;
    }
    out.limit = true;
    if (quad) {
        const ShiftedNet net(quad->controlPoints, (quad->degreeU + 1) * (quad->degreeV + 1));
        quadLimitAt(net.data(), quad->degreeU, quad->degreeV, homogeneousPointError(net.origin, steps), u, v,
                    RangeUse::Leave, &out.normal, out.curvature);
    } else {
        const ShiftedNet net(tri->controlPoints, triPointCount(tri->degree));
        triLimitAt(net.data(), tri->degree, homogeneousPointError(net.origin, steps), u, v, 1.0 - u - v,
                   RangeUse::Leave, &out.normal, out.curvature);
    }
    return out;
}
