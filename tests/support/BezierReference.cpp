#include "tests/support/BezierReference.h"

#include <cmath>
#include <stdexcept>

namespace {

using Real = long double;

// Homogeneous point and partial derivatives, four components each.
struct Derivatives {
    Real S[4], Su[4], Sv[4], Suu[4], Suv[4], Svv[4];
};

// Powers x^0 ... x^d.
std::vector<Real> powers(Real x, int d)
{
    std::vector<Real> p(size_t(d) + 1, Real(1));
    for (int i = 1; i <= d; ++i)
        p[i] = p[i - 1] * x;
    return p;
}

// B(d, i; t) for d = degree, degree - 1, degree - 2 from the powers of t and
// 1 - t, and the first two derivatives of B(degree, i; t).
struct CurveBasis {
    int degree;
    std::vector<Real> t, s;  // powers of t and 1 - t
    CurveBasis(int degree, Real x) : degree(degree), t(powers(x, degree)), s(powers(1 - x, degree)) {}
    Real operator()(int d, int i) const
    {
        return i < 0 || i > d || d < 0 ? Real(0) : Real(binomial(d, i)) * t[i] * s[d - i];
    }
    Real first(int i) const
    {
        return degree < 1 ? Real(0) : Real(degree) * ((*this)(degree - 1, i - 1) - (*this)(degree - 1, i));
    }
    Real second(int i) const
    {
        const int d = degree;
        return d < 2 ? Real(0)
                     : Real(d) * Real(d - 1) * ((*this)(d - 2, i - 2) - 2 * (*this)(d - 2, i - 1) + (*this)(d - 2, i));
    }
};

void accumulate(Real* sum, Real weight, const Vec4& p)
{
    sum[0] += weight * Real(p.x);
    sum[1] += weight * Real(p.y);
    sum[2] += weight * Real(p.z);
    sum[3] += weight * Real(p.w);
}

// m!/(i! j! k!) u1^i u2^j u3^k for m = n, n - 1, n - 2, 0 when an index is
// negative; the multinomials tabled once per sample.
struct TriangleBasis {
    int n;
    std::vector<Real> u1, u2, u3;
    std::vector<Real> multinomial[3];  // degree n - q at (k, j), k (m + 1) - k (k - 1)/2 + j
    TriangleBasis(int n, Real a, Real b) : n(n), u1(powers(a, n)), u2(powers(b, n)), u3(powers(1 - a - b, n))
    {
        for (int q = 0; q < 3 && n - q >= 0; ++q) {
            const int m = n - q;
            for (int k = 0; k <= m; ++k)
                for (int j = 0; j <= m - k; ++j)
                    multinomial[q].push_back(Real(binomial(m, k)) * Real(binomial(m - k, j)));
        }
    }
    Real operator()(int m, int i, int j, int k) const
    {
        if (i < 0 || j < 0 || k < 0)
            return 0;
        return multinomial[n - m][k * (m + 1) - k * (k - 1) / 2 + j] * u1[i] * u2[j] * u3[k];
    }
};

ReferenceSample finish(const Derivatives& d)
{
    // Euclidean S = X / w and its derivatives by the quotient rule.
    const Real w = d.S[3], wu = d.Su[3], wv = d.Sv[3], wuu = d.Suu[3], wuv = d.Suv[3], wvv = d.Svv[3];
    Real S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    for (int c = 0; c < 3; ++c) {
        S[c] = d.S[c] / w;
        Su[c] = (d.Su[c] - wu * S[c]) / w;
        Sv[c] = (d.Sv[c] - wv * S[c]) / w;
        Suu[c] = (d.Suu[c] - 2 * wu * Su[c] - wuu * S[c]) / w;
        Suv[c] = (d.Suv[c] - wu * Sv[c] - wv * Su[c] - wuv * S[c]) / w;
        Svv[c] = (d.Svv[c] - 2 * wv * Sv[c] - wvv * S[c]) / w;
    }
    auto dotR = [](const Real* a, const Real* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const Real n[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2], Su[0] * Sv[1] - Su[1] * Sv[0]};
    const Real nn = dotR(n, n);  // E G - F^2
    const Real E = dotR(Su, Su), F = dotR(Su, Sv), G = dotR(Sv, Sv);
    const Real L = dotR(Suu, n), M = dotR(Suv, n), N = dotR(Svv, n);  // times |n|
    const double area = double(nn), length = std::sqrt(area);
    ReferenceSample r;
    r.point = Point3{double(S[0]), double(S[1]), double(S[2])};
    r.normal = Point3{double(n[0]) / length, double(n[1]) / length, double(n[2]) / length};
    r.gauss = double(L * N - M * M) / (area * area);
    r.mean = -double(E * N - 2 * F * M + G * L) / (2 * area * length);
    r.scale = std::fabs(r.mean) + std::sqrt(std::fmax(r.mean * r.mean - r.gauss, 0.0));
    return r;
}

}  // namespace

ReferenceSample tensorReference(const std::vector<Vec4>& net, int d1, int d2, double u, double v)
{
    const CurveBasis U(d1, Real(u)), V(d2, Real(v));
    Derivatives d{};
    for (int i = 0; i <= d1; ++i)
        for (int j = 0; j <= d2; ++j) {
            const Vec4& p = net[i * (d2 + 1) + j];
            const Real bu = U(d1, i), bv = V(d2, j), du = U.first(i), dv = V.first(j);
            accumulate(d.S, bu * bv, p);
            accumulate(d.Su, du * bv, p);
            accumulate(d.Sv, bu * dv, p);
            accumulate(d.Suu, U.second(i) * bv, p);
            accumulate(d.Suv, du * dv, p);
            accumulate(d.Svv, bu * V.second(j), p);
        }
    return finish(d);
}

ReferenceSample triangleReference(const std::vector<Vec4>& net, int n, double u1, double u2)
{
    const TriangleBasis B(n, Real(u1), Real(u2));
    const Real n1 = n, n2 = Real(n) * Real(n - 1);
    Derivatives d{};
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            const int i = n - j - k;
            const Vec4& p = net[k * (n + 1) - k * (k - 1) / 2 + j];
            // Derivatives along u = e1 - e3 and v = e2 - e3 of the basis.
            accumulate(d.S, B(n, i, j, k), p);
            accumulate(d.Su, n1 * (B(n - 1, i - 1, j, k) - B(n - 1, i, j, k - 1)), p);
            accumulate(d.Sv, n1 * (B(n - 1, i, j - 1, k) - B(n - 1, i, j, k - 1)), p);
            if (n >= 2) {
                accumulate(d.Suu, n2 * (B(n - 2, i - 2, j, k) - 2 * B(n - 2, i - 1, j, k - 1) + B(n - 2, i, j, k - 2)),
                           p);
                accumulate(d.Suv, n2 * (B(n - 2, i - 1, j - 1, k) - B(n - 2, i - 1, j, k - 1) -
                                        B(n - 2, i, j - 1, k - 1) + B(n - 2, i, j, k - 2)),
                           p);
                accumulate(d.Svv, n2 * (B(n - 2, i, j - 2, k) - 2 * B(n - 2, i, j - 1, k - 1) + B(n - 2, i, j, k - 2)),
                           p);
            }
        }
    return finish(d);
}

double quantize(double x) { return std::ldexp(std::round(std::ldexp(x, 24)), -24); }

double dyadicWeight(double w) { return std::fmin(32, std::fmax(1, std::round(16 * w))) / 16; }

Point3 operator+(Point3 a, Point3 b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }

std::vector<Vec4> exactTranslate(const std::vector<Vec4>& net, Point3 offset)
{
    std::vector<Vec4> moved;
    for (const Vec4& p : net) {
        const double w = p.w;
        const double e[3] = {p.x / w + offset.x, p.y / w + offset.y, p.z / w + offset.z};
        const Vec4 q{w * e[0], w * e[1], w * e[2], w};
        // Each step above is exact for coordinates on the grid: check it (the
        // fused product gives the rounding error of w e exactly).
        for (int c = 0; c < 3; ++c)
            if (quantize(e[c]) != e[c] || std::fma(w, e[c], -(&q.x)[c]) != 0 || std::fabs(e[c]) >= 1 << 20)
                throw std::logic_error("net or offset off the grid of exact translation");
        moved.push_back(q);
    }
    return moved;
}
