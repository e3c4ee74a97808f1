#include "interrogation/CurvatureLimit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "interrogation/Determinants.h"

namespace {

constexpr double Eps = DBL_EPSILON;
// A coefficient counts as nonzero once it exceeds this many times its bound.
constexpr double Margin = 4;

// A power series in the ray parameter, truncated after `order`, with a bound
// on the error of each coefficient. Products of truncated series are exact up
// to the smaller order, so a series may be cut shorter at any step.
struct Series {
    int order = LimitOrder;
    double v[LimitOrder + 1] = {};
    double e[LimitOrder + 1] = {};
};

Series operator+(const Series& a, const Series& b)
{
    Series r;
    r.order = std::min(a.order, b.order);
    for (int k = 0; k <= r.order; ++k) {
        r.v[k] = a.v[k] + b.v[k];
        r.e[k] = a.e[k] + b.e[k] + Eps * std::fabs(r.v[k]);
    }
    return r;
}

Series operator-(const Series& a, const Series& b)
{
    Series r;
    r.order = std::min(a.order, b.order);
    for (int k = 0; k <= r.order; ++k) {
        r.v[k] = a.v[k] - b.v[k];
        r.e[k] = a.e[k] + b.e[k] + Eps * std::fabs(r.v[k]);
    }
    return r;
}

Series operator*(const Series& a, const Series& b)
{
    Series r;
    r.order = std::min(a.order, b.order);
    const double rounding = (r.order + 2) * Eps;  // of the sum of k + 1 products
    for (int k = 0; k <= r.order; ++k) {
        double v = 0, e = 0, size = 0;
        for (int i = 0; i <= k; ++i) {
            const double x = a.v[i], y = b.v[k - i], ex = a.e[i], ey = b.e[k - i];
            v += x * y;
            e += std::fabs(x) * ey + ex * std::fabs(y) + ex * ey;
            size += std::fabs(x * y);
        }
        r.v[k] = v;
        r.e[k] = e + rounding * size;
    }
    return r;
}

// An exact factor (a small whole number).
Series operator*(double s, const Series& a)
{
    Series r = a;
    for (int k = 0; k <= r.order; ++k) {
        r.v[k] *= s;
        r.e[k] *= std::fabs(s);
    }
    return r;
}

Series truncated(Series s, int order)
{
    s.order = std::min(s.order, order);
    return s;
}

double component(const Vec4& v, int c) { return (&v.x)[c]; }

// Taylor coefficients along the ray of d^(i+j) P / du^i dv^j, four components:
// coefficient k is the sum over a + b = k of du^a dv^b / (a! b!) D[a + i][b + j].
void raySeries(const PartialDerivatives& D, int i, int j, double du, double dv, Series out[4])
{
    const int order = std::min(LimitOrder, LimitPartialOrder - i - j);
    double fu[LimitPartialOrder + 1], fv[LimitPartialOrder + 1];  // du^a / a!, dv^b / b!
    fu[0] = fv[0] = 1;
    for (int a = 1; a <= LimitPartialOrder; ++a) {
        fu[a] = fu[a - 1] * du / a;
        fv[a] = fv[a - 1] * dv / a;
    }
    for (int c = 0; c < 4; ++c) {
        Series& s = out[c];
        s = Series{};
        s.order = order;
        for (int k = 0; k <= order; ++k) {
            double v = 0, e = 0;
            for (int a = 0; a <= k; ++a) {
                const double f = fu[a] * fv[k - a];
                const double term = f * component(D.d[a + i][k - a + j], c);
                v += term;
                e += std::fabs(f) * component(D.error[a + i][k - a + j], c) + (k + 2) * Eps * std::fabs(term);
            }
            s.v[k] = v;
            s.e[k] = e;
        }
    }
}

// The coefficient of order `at` of q, unless a coefficient below it counts:
// then q / d^at grows without bound as d -> 0+, with that coefficient's sign.
struct Leading {
    double value;
    int divergence;  // 0, or the sign of the growth
};

Leading leadingAt(const Series& q, int at)
{
    for (int k = 0; k < at; ++k)
        if (std::fabs(q.v[k]) > Margin * q.e[k])
            return Leading{std::nan(""), q.v[k] > 0 ? 1 : -1};
    return Leading{q.v[at], 0};
}

void undefinedSample(Vec4* normal, CurvatureRecord& out)
{
    const double nan = std::nan("");
    *normal = Vec4{0, 0, 0, 0};
    out = CurvatureRecord{nan, nan, nan, nan};
    trackCurvature(out);
}

}  // namespace

void evaluateCurvatureLimit(const PartialDerivatives& D, double du, double dv, Vec4* normal, CurvatureRecord& out)
{
    // Along the ray (u, v) = sample + d (du, dv).
    Series P[4], Pu[4], Pv[4], Puu[4], Puv[4], Pvv[4];
    raySeries(D, 0, 0, du, dv, P);
    raySeries(D, 1, 0, du, dv, Pu);
    raySeries(D, 0, 1, du, dv, Pv);
    raySeries(D, 2, 0, du, dv, Puu);
    raySeries(D, 1, 1, du, dv, Puv);
    raySeries(D, 0, 2, du, dv, Pvv);

    // The first three minors of (Pv, Pu, P) are w^3 times the Euclidean
    // S_v x S_u (the middle one negated); their sum of squares is the G of the
    // curvature formulas. The order m of their first counting coefficient is
    // the order to which the tangent plane is lost along the ray.
    const double w0 = P[3].v[0];
    if (!(std::fabs(w0) > Margin * P[3].e[0])) {
        undefinedSample(normal, out);  // a point at infinity
        return;
    }
    Minors<Series> minors = minors3x4(Pv, Pu, P);
    int m = -1;
    for (int k = 0; k <= LimitOrder && m < 0; ++k) {
        const double x = minors.noX.v[k], y = minors.noY.v[k], z = minors.noZ.v[k];
        const double error = minors.noX.e[k] + minors.noY.e[k] + minors.noZ.e[k];
        if (std::sqrt(x * x + y * y + z * z) > Margin * error)
            m = k;
    }
    if (m < 0) {
        undefinedSample(normal, out);  // no tangent plane to this order
        return;
    }
    // S_u x S_v has the direction of w (-noX, noY, -noZ), at order m.
    const double sign = w0 > 0 ? 1.0 : -1.0;
    Vec4 n{-sign * minors.noX.v[m], sign * minors.noY.v[m], -sign * minors.noZ.v[m], 0.0};
    const double g = n.x * n.x + n.y * n.y + n.z * n.z;  // leading coefficient of G, at order 2m
    normalize(&n);
    *normal = n;

    // K = w^4 (L N - M^2) / G^2 and H = w (|A|^2 N - 2 (A.B) M + |B|^2 L) / (2 G^(3/2)):
    // the denominators start at orders 4m and 3m.
    const int top = 4 * m;
    if (top > LimitOrder) {
        const double nan = std::nan("");
        out = CurvatureRecord{nan, nan, nan, nan};
        trackCurvature(out);
        return;
    }
    for (Series* row : {P, Pu, Pv, Puu, Puv, Pvv})
        for (int c = 0; c < 4; ++c)
            row[c] = truncated(row[c], top);
    minors = Minors<Series>{truncated(minors.noX, top), truncated(minors.noY, top), truncated(minors.noZ, top),
                            truncated(minors.noW, top)};
    const Series L = expandFirstRow(Puu, minors), M = expandFirstRow(Puv, minors), N = expandFirstRow(Pvv, minors);
    const Series& w = P[3];
    const Series w2 = w * w;
    const Leading K = leadingAt(w2 * w2 * (L * N - M * M), top);

    Series A[3], B[3];
    for (int c = 0; c < 3; ++c) {
        A[c] = w * Pu[c] - Pu[3] * P[c];
        B[c] = w * Pv[c] - Pv[3] * P[c];
    }
    const Series AA = A[0] * A[0] + A[1] * A[1] + A[2] * A[2];
    const Series AB = A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
    const Series BB = B[0] * B[0] + B[1] * B[1] + B[2] * B[2];
    const Leading H = leadingAt(w * (AA * N - 2.0 * (AB * M) + BB * L), 3 * m);

    const double gauss = K.value / (g * g), mean = H.value / (2 * g * std::sqrt(g));
    const double nan = std::nan("");
    if (K.divergence == 0 && H.divergence == 0) {
        finishCurvature(gauss, mean, out);
        return;
    }
    // Unbounded: the larger principal curvature follows H's growth, the other
    // one (K divided by the larger) tends to 0 while K stays finite.
    out = CurvatureRecord{gauss, mean, nan, nan};
    if (K.divergence == 0) {
        if (H.divergence > 0)
            out.minPrincipal = 0;
        else
            out.maxPrincipal = 0;
    }
    trackCurvature(out);
}

double tangentPlaneFactor(double pointError)
{
    // An edge's error is at most twice its end points', so the cross product's
    // is at most 2 e (|e1| + |e2|), and (|e1| + |e2|)^2 <= 2 (|e1|^2 + |e2|^2).
    const double bound = 100 * Margin * 2 * pointError;
    return 2 * bound * bound;
}
