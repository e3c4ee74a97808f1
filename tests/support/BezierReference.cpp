/*
 * Computes reference values for rational Bezier patches by summing the Bernstein basis directly in
 * long double, and builds control nets whose shape is known in advance. Both evaluators sum
 * homogeneous control points into a position and partial derivatives, then share one last step
 * that divides by the weight and derives normal and curvatures. The net builders return points as
 * (w x, w y, w z, w), the form the evaluators take. Further helpers translate a net without
 * rounding or raise its degree while keeping the surface.
 */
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
    // Starting from 1 makes x^0 equal to 1 even at x = 0, which the basis needs at the ends of the
    // parameter range.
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
        // Zero outside 0..d lets first() and second() ask for i - 1 and i - 2 at the ends of the
        // net. For degree 2, i = 0, t = 0.25, first() gives 2 (0 - 0.75) = -1.5, the slope of (1 -
        // t)^2.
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
        // The indices must add up to m. Row k has m + 1 - k entries, so for m = 2 the entry k = 1,
        // j = 1 sits at 3 - 0 + 1 = 4.
        return multinomial[n - m][k * (m + 1) - k * (k - 1) / 2 + j] * u1[i] * u2[j] * u3[k];
    }
};

ReferenceSample finish(const Derivatives& d)
{
    // Euclidean S = X / w and its derivatives by the quotient rule.
    const Real w = d.S[3], wu = d.Su[3], wv = d.Sv[3], wuu = d.Suu[3], wuv = d.Suv[3], wvv = d.Svv[3];
    Real S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    for (int c = 0; c < 3; ++c) {
        // The order matters: each derivative uses the lower ones already divided by w. From X = w
        // S follows X' = w S' + w' S, which is solved for S'. The weight w must not be zero.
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
    // L, M and N use the unnormalised n and so carry a factor |n|. That is why K divides by nn
    // twice and H by an extra sqrt(nn).
    const Real L = dotR(Suu, n), M = dotR(Suv, n), N = dotR(Svv, n);  // times |n|
    const Real length = std::sqrt(nn);
    ReferenceSample r;
    r.point = Point3{double(S[0]), double(S[1]), double(S[2])};
    r.normal = Point3{double(n[0] / length), double(n[1] / length), double(n[2] / length)};
    // The minus sign makes H positive where the surface bends away from its normal: a sphere of
    // radius 2 with outward normal gives K = 0.25 and H = 0.5. Su and Sv must be independent, or
    // nn is zero.
    const Real K = (L * N - M * M) / (nn * nn), H = -(E * N - 2 * F * M + G * L) / (2 * nn * std::sqrt(nn));
    // H^2 - K is never negative in exact arithmetic, but where both principal curvatures agree
    // rounding can push it below zero, and the root would be NaN.
    const Real root = std::sqrt(std::fmax(H * H - K, Real(0)));
    r.gauss = double(K);
    r.mean = double(H);
    // |H| + root is the larger of the two principal curvatures in absolute value.
    r.scale = double(std::fabs(H) + root);
    r.maxPrincipal = double(H + root);
    r.minPrincipal = double(H - root);
    return r;
}

}  // namespace

ReferenceSample tensorReference(const std::vector<Vec4>& net, int d1, int d2, double u, double v)
{
    const CurveBasis U(d1, Real(u)), V(d2, Real(v));
    Derivatives d{};
    for (int i = 0; i <= d1; ++i)
        for (int j = 0; j <= d2; ++j) {
            // The net is stored row by row along u, with d2 + 1 points for v in each row.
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
            // Rows run over k, and i falls as j grows. For n = 2 the order of (i, j, k) is 200,
            // 110, 020, 101, 011, 002, so the first point belongs to the corner u1 = 1.
            const Vec4& p = net[k * (n + 1) - k * (k - 1) / 2 + j];
            // Derivatives along u = e1 - e3 and v = e2 - e3 of the basis.
            accumulate(d.S, B(n, i, j, k), p);
            accumulate(d.Su, n1 * (B(n - 1, i - 1, j, k) - B(n - 1, i, j, k - 1)), p);
            accumulate(d.Sv, n1 * (B(n - 1, i, j - 1, k) - B(n - 1, i, j, k - 1)), p);
            // Below degree 2 the second derivatives keep the zeros set by d{}.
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

// Rounds to the nearest multiple of 2^-24, the grid exactTranslate demands of moved coordinates.
double quantize(double x) { return std::ldexp(std::round(std::ldexp(x, 24)), -24); }

// Rounds to sixteenths and clamps to 1/16..2: 0.33 becomes 5/16 = 0.3125, and 3 becomes 2. So few
// bits in the weight leave room for exact products with grid coordinates.
double dyadicWeight(double w) { return std::fmin(32, std::fmax(1, std::round(16 * w))) / 16; }

Point3 operator+(Point3 a, Point3 b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }

// Moves the Euclidean points and keeps the weights. A grid coordinate below 2^20 needs at most 44
// bits and a weight from dyadicWeight at most 5, so their product fits the 53 bits of a double.
// Other input can throw.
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

std::vector<Vec4> raiseDegrees(const std::vector<Vec4>& net, int d1, int d2)
{
    auto mix = [](double a, const Vec4& p, double b, const Vec4& q) {
        return Vec4{a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z, a * p.w + b * q.w};
    };
    std::vector<Vec4> inU((d1 + 2) * (d2 + 1)), out((d1 + 2) * (d2 + 2));
    for (int j = 0; j <= d2; ++j)
        for (int i = 0; i <= d1 + 1; ++i) {
            const double a = double(i) / (d1 + 1);
            // The clamped index is only reached where its factor is zero: a = 0 at i = 0 and 1 - a
            // = 0 at i = d1 + 1. It keeps the read inside the net. From degree 2 to 3, point 1
            // becomes P0 / 3 + 2 P1 / 3.
            const Vec4& lower = net[(i > 0 ? i - 1 : 0) * (d2 + 1) + j];
            const Vec4& upper = net[(i <= d1 ? i : d1) * (d2 + 1) + j];
            inU[i * (d2 + 1) + j] = mix(a, lower, 1 - a, upper);
        }
    for (int i = 0; i <= d1 + 1; ++i)
        for (int j = 0; j <= d2 + 1; ++j) {
            const double b = double(j) / (d2 + 1);
            const Vec4& lower = inU[i * (d2 + 1) + (j > 0 ? j - 1 : 0)];
            const Vec4& upper = inU[i * (d2 + 1) + (j <= d2 ? j : d2)];
            out[i * (d2 + 2) + j] = mix(b, lower, 1 - b, upper);
        }
    return out;
}

// Each sign mirrors one axis, and pole must be 0 to 3. The final degree, 2 + raise in both
// directions, is returned through degree.
std::vector<Vec4> sphereOctant(double r, Point3 centre, const int signs[3], int pole, int raise, int* degree)
{
    std::vector<Vec4> net(9);
    for (int i = 0; i < 3; ++i)      // along the meridian, equator to pole
        for (int j = 0; j < 3; ++j) {  // along the parallel
            const double rho = r * QuarterCircle[i][0], z = r * QuarterCircle[i][1];
            const double w = QuarterCircle[i][2] * QuarterCircle[j][2];
            const Point3 e{centre.x + signs[0] * rho * QuarterCircle[j][0],
                           centre.y + signs[1] * rho * QuarterCircle[j][1], centre.z + signs[2] * z};
            net[i * 3 + j] = Vec4{w * e.x, w * e.y, w * e.z, w};
        }
    int d = 2;
    for (int k = 0; k < raise; ++k, ++d)
        net = raiseDegrees(net, d, d);
    *degree = d;
    std::vector<Vec4> laid(net.size());
    for (int i = 0; i <= d; ++i)
        for (int j = 0; j <= d; ++j) {
            // The pole lies on the side i = d, i = 0, j = d or j = 0 for pole 0, 1, 2 or 3.
            // Layouts 1 and 2 reverse the direction of Su x Sv, as does an odd number of negative
            // signs, and with it the sign of H.
            const int from[4][2] = {{i, j}, {d - i, j}, {j, i}, {d - j, i}};
            laid[i * (d + 1) + j] = net[from[pole][0] * (d + 1) + from[pole][1]];
        }
    return laid;
}

std::vector<Vec4> coneQuarter(Point3 apex, double R, double h, int k)
{
    std::vector<Vec4> net;
    for (const auto& q : QuarterCircle) {
        // (x, y) turned by k quarter turns.
        double x = q[0], y = q[1];
        // Swapping and negating turns the point without rounding: (1, 0) becomes (0, 1), then (-1,
        // 0).
        for (int turn = 0; turn < (k & 3); ++turn) {
            const double t = x;
            x = -y;
            y = t;
        }
        const double w = q[2];
        // Every apex point is the same place with a different weight, so this side of the patch
        // collapses to one point.
        net.push_back(Vec4{w * apex.x, w * apex.y, w * apex.z, w});
        net.push_back(Vec4{w * (apex.x + R * x), w * (apex.y + R * y), w * (apex.z - h), w});
    }
    return net;
}

// Writes 26 patches: 6 flat faces, 12 edge strips and 8 sphere corners. rho must stay below 1.5,
// the smallest half extent, for the flat faces to keep an area. Seventeen digits let each double
// be read back unchanged.
std::string filletedBoxScene(Point3 centre, double rho)
{
    const double half[3] = {3, 2, 1.5};
    const double c[3] = {centre.x, centre.y, centre.z};
    std::string text;
    char line[200];
    auto point = [&](const double* e, double w) {
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g\n", w * e[0], w * e[1], w * e[2], w);
        text += line;
    };
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, d = (a + 2) % 3;
        for (int sign = -1; sign <= 1; sign += 2) {
            // The face a = sign half[a].
            text += "5 1 1\n";
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    double e[3];
                    // Both faces of an axis run through b and d in the same order, so Su x Sv
                    // points along +a on each: outward for sign 1, inward for sign -1.
                    e[a] = c[a] + sign * half[a];
                    e[b] = c[b] + (2 * i - 1) * (half[b] - rho);
                    e[d] = c[d] + (2 * j - 1) * (half[d] - rho);
                    std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", e[0], e[1], e[2]);
                    text += line;
                }
        }
        // The edges along axis a, at the signs of the other two.
        for (int sb = -1; sb <= 1; sb += 2)
            for (int sd = -1; sd <= 1; sd += 2) {
                text += "8 2 1\n";
                for (const auto& q : QuarterCircle)
                    for (int j = 0; j < 2; ++j) {
                        double e[3];
                        e[a] = c[a] + (2 * j - 1) * (half[a] - rho);
                        // An arc point (1, 0) lands on the plane of face b, at the border where
                        // that flat face ends, so strip and face meet without a gap.
                        e[b] = c[b] + sb * (half[b] - rho + rho * q[0]);
                        e[d] = c[d] + sd * (half[d] - rho + rho * q[1]);
                        point(e, q[2]);
                    }
            }
    }
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of corner pick the negative axes: corner 5 gives (-1, 1, -1).
        const int signs[3] = {corner & 1 ? -1 : 1, corner & 2 ? -1 : 1, corner & 4 ? -1 : 1};
        const Point3 middle{c[0] + signs[0] * (half[0] - rho), c[1] + signs[1] * (half[1] - rho),
                            c[2] + signs[2] * (half[2] - rho)};
        int d = 0;
        text += "8 2 2\n";
        for (const Vec4& p : sphereOctant(rho, middle, signs, corner % 4, 0, &d)) {
            // The weight is divided out because point() multiplies by it again.
            const double e[3] = {p.x / p.w, p.y / p.w, p.z / p.w};
            point(e, p.w);
        }
    }
    return text;
}
