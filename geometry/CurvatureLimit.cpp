#include "geometry/CurvatureLimit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/Determinants.h"

namespace {

constexpr double Eps = DBL_EPSILON;
// A coefficient counts as nonzero once it exceeds this many times its bound.
constexpr double Margin = 4;

// A power series in the ray parameter, truncated after Order, with a bound on
// the error of each coefficient. Products of truncated series are exact up to
// the order kept.
template <int Order>
struct Series {
    double v[Order + 1];
    double e[Order + 1];
};

template <int Order>
Series<Order> operator+(const Series<Order>& a, const Series<Order>& b)
{
    Series<Order> r;
#pragma GCC unroll 16
    for (int k = 0; k <= Order; ++k) {
        r.v[k] = a.v[k] + b.v[k];
        r.e[k] = a.e[k] + b.e[k] + Eps * std::fabs(r.v[k]);
    }
    return r;
}

template <int Order>
Series<Order> operator-(const Series<Order>& a, const Series<Order>& b)
{
    Series<Order> r;
#pragma GCC unroll 16
    for (int k = 0; k <= Order; ++k) {
        r.v[k] = a.v[k] - b.v[k];
        r.e[k] = a.e[k] + b.e[k] + Eps * std::fabs(r.v[k]);
    }
    return r;
}

// The error of a coefficient, sum of x y over i + j = k with errors ex, ey, is
// at most the sum of (|x| + ex)(|y| + ey) - |x| |y| plus the rounding of the
// sum: two sums of products.
template <int Order>
Series<Order> operator*(const Series<Order>& a, const Series<Order>& b)
{
    double ma[Order + 1], mb[Order + 1], ua[Order + 1], ub[Order + 1];  // |x|, |x| + ex
#pragma GCC unroll 16
    for (int k = 0; k <= Order; ++k) {
        ma[k] = std::fabs(a.v[k]), ua[k] = ma[k] + a.e[k];
        mb[k] = std::fabs(b.v[k]), ub[k] = mb[k] + b.e[k];
    }
    constexpr double rounding = (Order + 3) * Eps;
    Series<Order> r;
#pragma GCC unroll 16
    for (int k = 0; k <= Order; ++k) {
        double v = 0, upper = 0, size = 0;
#pragma GCC unroll 16
        for (int i = 0; i <= k; ++i) {
            v += a.v[i] * b.v[k - i];
            upper += ua[i] * ub[k - i];
            size += ma[i] * mb[k - i];
        }
        const double excess = upper - size;  // >= 0 but for rounding
        r.v[k] = v;
        r.e[k] = (excess > 0 ? excess : 0) + rounding * upper;
    }
    return r;
}

// An exact factor (a small whole number).
template <int Order>
Series<Order> operator*(double s, const Series<Order>& a)
{
    Series<Order> r = a;
    for (int k = 0; k <= Order; ++k) {
        r.v[k] *= s;
        r.e[k] *= std::fabs(s);
    }
    return r;
}

double component(const Vec4& v, int c) { return (&v.x)[c]; }

// Taylor coefficients 0 ... Order along the ray of d^(i+j) P / du^i dv^j, four
// components: coefficient k is the sum over a + b = k of du^a dv^b / (a! b!)
// D[a + i][b + j]. Orders beyond the partials' reach stay 0.
template <int Order>
void raySeries(const PartialDerivatives& D, int i, int j, double du, double dv, Series<Order> out[4])
{
    const int order = std::min(Order, D.order - i - j);
    double fu[Order + 1], fv[Order + 1];  // du^a / a!, dv^b / b!
    fu[0] = fv[0] = 1;
    for (int a = 1; a <= Order; ++a) {
        fu[a] = fu[a - 1] * du / a;
        fv[a] = fv[a - 1] * dv / a;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = Series<Order>{};
    for (int k = 0; k <= order; ++k)
        for (int a = 0; a <= k; ++a) {
            const double f = fu[a] * fv[k - a], size = std::fabs(f);
            const Vec4 &d = D.d[a + i][k - a + j], &e = D.error[a + i][k - a + j];
            for (int c = 0; c < 4; ++c) {
                const double term = f * component(d, c);
                out[c].v[k] += term;
                out[c].e[k] += size * component(e, c) + (k + 2) * Eps * std::fabs(term);
            }
        }
}

// The coefficient of order `at` of q, unless a coefficient below it counts:
// then q / d^at grows without bound as d -> 0+, with that coefficient's sign.
struct Leading {
    double value;
    int divergence;  // 0, or the sign of the growth
    int order;       // of the first counting coefficient (Order + 1: none)
};

template <int Order>
Leading leadingAt(const Series<Order>& q, int at)
{
    for (int k = 0; k < at; ++k)
        if (std::fabs(q.v[k]) > Margin * q.e[k])
            return Leading{std::nan(""), q.v[k] > 0 ? 1 : -1, k};
    int order = at;
    while (order <= Order && !(std::fabs(q.v[order]) > Margin * q.e[order]))
        ++order;
    return Leading{q.v[at], 0, order};
}

// The record as it stands, into the tracked range where the caller asks.
void finish(const CurvatureRecord& record, RangeUse use, CurvatureRecord& out)
{
    out = record;
    if (use == RangeUse::Track)
        trackCurvature(out);
}

void undefinedSample(RangeUse use, Vec4* normal, CurvatureRecord& out)
{
    const double nan = std::nan("");
    *normal = Vec4{0, 0, 0, 0};
    finish(CurvatureRecord{nan, nan, nan, nan}, use, out);
}

// The limits from the series to Order; false where they need more terms.
template <int Order>
bool limitsToOrder(const PartialDerivatives& D, double du, double dv, RangeUse use, Vec4* normal,
                   CurvatureRecord& out)
{
    // Along the ray (u, v) = sample + d (du, dv).
    Series<Order> P[4], Pu[4], Pv[4], Puu[4], Puv[4], Pvv[4];
    raySeries(D, 0, 0, du, dv, P);
    raySeries(D, 1, 0, du, dv, Pu);
    raySeries(D, 0, 1, du, dv, Pv);
    raySeries(D, 2, 0, du, dv, Puu);
    raySeries(D, 1, 1, du, dv, Puv);
    raySeries(D, 0, 2, du, dv, Pvv);

    const double w0 = P[3].v[0];
    if (!(std::fabs(w0) > Margin * P[3].e[0])) {
        undefinedSample(use, normal, out);  // a point at infinity
        return true;
    }
    // The first three minors of (Pv, Pu, P) are w^3 times the Euclidean
    // S_v x S_u (the middle one negated); their sum of squares is the G of the
    // curvature formulas. The order m of their first counting coefficient is
    // the order to which the tangent plane is lost along the ray.
    const Minors<Series<Order>> minors = minors3x4(Pv, Pu, P);
    int m = -1;
    for (int k = 0; k <= Order && m < 0; ++k) {
        const double x = minors.noX.v[k], y = minors.noY.v[k], z = minors.noZ.v[k];
        const double error = minors.noX.e[k] + minors.noY.e[k] + minors.noZ.e[k];
        if (std::sqrt(x * x + y * y + z * z) > Margin * error)
            m = k;
    }
    // K's denominator G^2 starts at order 4m.
    const int top = 4 * m;
    if ((m < 0 || top > Order) && Order < LimitOrder)
        return false;
    if (m < 0) {
        undefinedSample(use, normal, out);  // no tangent plane to this order
        return true;
    }
    // S_u x S_v has the direction of w (-noX, noY, -noZ), at order m.
    const double sign = w0 > 0 ? 1.0 : -1.0;
    Vec4 n{-sign * minors.noX.v[m], sign * minors.noY.v[m], -sign * minors.noZ.v[m], 0.0};
    const double g = n.x * n.x + n.y * n.y + n.z * n.z;  // leading coefficient of G, at order 2m
    normalize(&n);
    *normal = n;
    const double nan = std::nan("");
    if (top > Order) {
        finish(CurvatureRecord{nan, nan, nan, nan}, use, out);
        return true;
    }

    // K = w^4 (L N - M^2) / G^2 and H = w (|A|^2 N - 2 (A.B) M + |B|^2 L) / (2 G^(3/2)):
    // the denominators start at orders 4m and 3m (0 where the plane is not
    // lost: the sample's own values).
    const Series<Order> L = expandFirstRow(Puu, minors), M = expandFirstRow(Puv, minors),
                        N = expandFirstRow(Pvv, minors);
    const Series<Order>& w = P[3];
    const Series<Order> w2 = w * w;
    const Series<Order> Knum = w2 * w2 * (L * N - M * M);
    const Leading K = leadingAt(Knum, top);
    Series<Order> A[3], B[3];
    for (int c = 0; c < 3; ++c) {
        A[c] = w * Pu[c] - Pu[3] * P[c];
        B[c] = w * Pv[c] - Pv[3] * P[c];
    }
    const Series<Order> AA = A[0] * A[0] + A[1] * A[1] + A[2] * A[2];
    const Series<Order> AB = A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
    const Series<Order> BB = B[0] * B[0] + B[1] * B[1] + B[2] * B[2];
    const Series<Order> Hnum = w * (AA * N - 2.0 * (AB * M) + BB * L);
    const Leading H = leadingAt(Hnum, 3 * m);

    const double gauss = K.value / (g * g), mean = H.value / (2 * g * std::sqrt(g));
    if (K.divergence == 0 && H.divergence == 0) {
        // The discriminant (k1 - k2)^2 / 4 from the shape operator's entries
        // w / S adj(I) II, as the samples take it (no cancellation at umbilics
        // such as a sphere's pole): with S = G^(3/2) starting at order 3m, so
        // do the entries where the curvatures are finite.
        const Series<Order> t11 = BB * L - AB * M, t22 = AA * N - AB * M;
        const Series<Order> t12 = BB * M - AB * N, t21 = AA * M - AB * L;
        const Leading a = leadingAt(t11 - t22, 3 * m), b = leadingAt(t12, 3 * m), c = leadingAt(t21, 3 * m);
        if (a.divergence != 0 || b.divergence != 0 || c.divergence != 0) {
            finishCurvature(gauss, mean, out, use);
            return true;
        }
        const double half = 0.5 * a.value, D = w0 * w0 * (half * half + b.value * c.value);
        const double root = D > 0 ? std::sqrt(D) / (g * std::sqrt(g)) : 0.0;
        finishCurvature(gauss, mean, root, out, use);
        return true;
    }
    // Unbounded. Where H grows, the principal curvature of its sign follows
    // it, and the other one is K over that, K / 2H = Knum / (Hnum sqrt G) in
    // the leading terms (orders p, q and m of Knum, Hnum and sqrt G): a finite
    // limit where p = q + m, 0 where p > q + m (K finite among them). Where
    // only K grows (to minus infinity), both principal curvatures do.
    CurvatureRecord record{gauss, mean, nan, nan};
    if (H.divergence != 0) {
        double other = nan;
        if (K.divergence == 0 || K.order > H.order + m)
            other = 0;
        else if (K.order == H.order + m)
            other = Knum.v[K.order] / (Hnum.v[H.order] * std::sqrt(g));
        if (H.divergence > 0)
            record.minPrincipal = other;
        else
            record.maxPrincipal = other;
    }
    finish(record, use, out);
    return true;
}

}  // namespace

bool evaluateCurvatureLimit(const PartialDerivatives& D, double du, double dv, RangeUse use, Vec4* normal,
                            CurvatureRecord& out)
{
    // A tangent plane lost to first order needs the terms up to order 4 (from
    // partials up to order 6); only where those find no plane or a higher
    // order are the series taken further.
    constexpr int First = FirstLimitPartialOrder - 2;
    if (limitsToOrder<First>(D, du, dv, use, normal, out))
        return true;
    if (D.order < LimitPartialOrder)
        return false;
    limitsToOrder<LimitOrder>(D, du, dv, use, normal, out);
    return true;
}

double tangentPlaneFactor(double pointError)
{
    // An edge's error is at most twice its end points', so the cross product's
    // is at most 2 e (|e1| + |e2|), and (|e1| + |e2|)^2 <= 2 (|e1|^2 + |e2|^2).
    const double bound = 100 * Margin * 2 * pointError;
    return 2 * bound * bound;
}
