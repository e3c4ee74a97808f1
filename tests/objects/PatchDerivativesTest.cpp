/*
 * Checks the derivatives of Bezier patches, and the curvatures built from them, against values
 * found another way. A control net is written as text and parsed by the patch classes' own
 * readers, while the same net feeds plain Bernstein sums whose finite differences judge the
 * derivatives. Curvatures are compared with the patches' stored samples and with a sphere and a
 * cylinder of known radius, near the origin and far from it. Reader and reference must see the
 * same numbers, or the tight tolerances would fail for no fault of the derivatives.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "geometry/Curvature.h"
#include "objects/PatchDerivatives.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "tests/support/BezierReference.h"
#include "tests/support/TestSupport.h"

// The references: central differences of a plain Bernstein sum (pow-based,
// homogeneous, then divided), and the known curvatures of a sphere and a
// cylinder. First differences of step 1e-5 agree to about 1e-9 relative,
// second ones of step 2e-4 to about 1e-6.

namespace {

using Surface = std::function<Point3(double, double)>;

// Net points carry coordinates already multiplied by their weight, so x, y, z and w go through the
// same basis sums and the division comes last.
Point3 quadPoint(const std::vector<Vec4>& net, int d1, int d2, double u, double v)
{
    Vec4 s = netSum(
        net, d1, d2, [&](int i) { return bernstein(d1, i, u); }, [&](int j) { return bernstein(d2, j, v); });
    return Point3{s.x / s.w, s.y / s.w, s.z / s.w};
}

// Triangular net (i, j, k) at triIndex(k, j, n), at (u1, u2, 1 - u1 - u2).
Point3 triPoint(const std::vector<Vec4>& net, int n, double u1, double u2)
{
    const double u3 = 1 - u1 - u2;
    Point3 s{0, 0, 0};
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            // The three indices add up to n, and the two binomials multiply to n! / (i! j! k!):
            // for n = 3 and i = j = k = 1 that is 3 * 2 = 6. At a corner of the triangle pow(0, 0)
            // gives 1, which keeps the one term that counts there.
            const int i = n - j - k;
            const double b = binomial(n, k) * binomial(n - k, j) * std::pow(u1, i) * std::pow(u2, j) * std::pow(u3, k);
            const Vec4& p = net[triIndex(k, j, n)];
            s.x += b * p.x, s.y += b * p.y, s.z += b * p.z;
        }
    // No division by a weight: the triangular nets are drawn with rational set to false, so w is 1
    // throughout.
    return s;
}

// Second-order central differences of f at (u, v).
struct Differences {
    Point3 S, Su, Sv, Suu, Suv, Svv;
};
Differences differences(const Surface& f, double u, double v)
{
    // Dividing by k * k = 4e-8 magnifies rounding far less than h * h = 1e-10 would, hence the
    // longer step for second derivatives. At a parameter of 0 or 1 the steps leave the patch by a
    // hair; the Bernstein sums are polynomials and continue smoothly there.
    const double h = 1e-5, k = 2e-4;
    auto comb = [](std::initializer_list<std::pair<double, Point3>> terms) {
        Point3 r{0, 0, 0};
        for (const auto& t : terms)
            r.x += t.first * t.second.x, r.y += t.first * t.second.y, r.z += t.first * t.second.z;
        return r;
    };
    const Point3 c = f(u, v), pu = f(u + k, v), mu = f(u - k, v), pv = f(u, v + k), mv = f(u, v - k);
    return Differences{c,
                       comb({{0.5 / h, f(u + h, v)}, {-0.5 / h, f(u - h, v)}}),
                       comb({{0.5 / h, f(u, v + h)}, {-0.5 / h, f(u, v - h)}}),
                       comb({{1 / (k * k), pu}, {-2 / (k * k), c}, {1 / (k * k), mu}}),
                       comb({{0.25 / (k * k), f(u + k, v + k)},
                             {-0.25 / (k * k), f(u + k, v - k)},
                             {-0.25 / (k * k), f(u - k, v + k)},
                             {0.25 / (k * k), f(u - k, v - k)}}),
                       comb({{1 / (k * k), pv}, {-2 / (k * k), c}, {1 / (k * k), mv}})};
}

void expectNear(const Vec4& got, const Point3& want, double tolerance, const char* what)
{
    // The tolerance is absolute for vectors up to length 1 and relative beyond: with a wanted
    // length of 5, 1e-8 becomes 5e-8 per component. The w of got is not looked at.
    const double scale = std::max(1.0, std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z));
    EXPECT_NEAR(got.x, want.x, tolerance * scale) << what;
    EXPECT_NEAR(got.y, want.y, tolerance * scale) << what;
    EXPECT_NEAR(got.z, want.z, tolerance * scale) << what;
}

QuadBezier* quadPatch(int d1, int d2, const std::vector<Vec4>& net)
{
    // The reader starts after the record's first two characters. The caller owns the returned
    // patch and deletes it.
    std::FILE* f = openText(quadRecord(d1, d2, net, true).substr(2));
    auto* patch = new QuadBezier;
    patch->read(f, false, true, false);
    std::fclose(f);
    return patch;
}

TriBezier* triPatch(int n, const std::vector<Vec4>& net)
{
    // Only x, y and z are written, with six decimals, so the net must have unit weights and
    // coordinates rounded as randomNet rounds them. Points go out in list order, which has to be
    // the triIndex order that triPoint uses.
    std::string body = std::to_string(n) + "\n";
    for (const Vec4& p : net)
        body += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
    std::FILE* f = openText(body);
    auto* patch = new TriBezier;
    patch->read(f, false);
    std::fclose(f);
    return patch;
}

std::vector<Vec4> randomNet(int count, bool rational, unsigned seed)
{
    std::mt19937 rng(seed);
    // The fixed seed makes a failure repeatable. Weights between 0.5 and 2 keep the denominator of
    // a rational point well above zero.
    std::uniform_real_distribution<double> coordinate(-1, 1), weight(0.5, 2);
    std::vector<Vec4> net;
    for (int p = 0; p < count; ++p) {
        // std::to_string keeps six decimals: round so that the file holds the net exactly.
        auto six = [](double x) { return std::round(x * 1e6) / 1e6; };
        const double w = rational ? weight(rng) : 1.0;
        // The product with w puts the point in the homogeneous form that quadPoint divides again;
        // for w = 1 it leaves the six decimals untouched.
        net.push_back(Vec4{w * six(coordinate(rng)), w * six(coordinate(rng)), w * six(coordinate(rng)), w});
    }
    return net;
}

}  // namespace

TEST(PatchDerivatives, MatchDifferencesOfThePlainBernsteinSum)
{
    // The reference must describe the net that the patch was read from. The lambdas hold the
    // random nets by reference, so those are declared before the table and outlive it.
    struct Case {
        const char* name;
        Object* patch;
        Surface reference;
    };
    // A d1 x d2 patch takes (d1 + 1)(d2 + 1) points, so 16 and 12 here; a triangle of degree n
    // takes (n + 1)(n + 2) / 2, so 10, 3 and 21 for degrees 3, 1 and 5.
    const std::vector<Vec4> bicubic = randomNet(16, false, 1), rational = randomNet(12, true, 2);
    const std::vector<Vec4> tri3 = randomNet(10, false, 3), tri1 = randomNet(3, false, 4),
                            tri5 = randomNet(21, false, 5);
    const Case cases[] = {
        {"bicubic", quadPatch(3, 3, bicubic), [&](double u, double v) { return quadPoint(bicubic, 3, 3, u, v); }},
        {"rational 2 x 3", quadPatch(2, 3, rational),
         [&](double u, double v) { return quadPoint(rational, 2, 3, u, v); }},
        {"sphere band", quadPatch(2, 2, sphereBand(2)),
         [&](double u, double v) { return quadPoint(sphereBand(2), 2, 2, u, v); }},
        {"triangle degree 3", triPatch(3, tri3), [&](double u, double v) { return triPoint(tri3, 3, u, v); }},
        {"triangle degree 1", triPatch(1, tri1), [&](double u, double v) { return triPoint(tri1, 1, u, v); }},
        {"triangle degree 5", triPatch(5, tri5), [&](double u, double v) { return triPoint(tri5, 5, u, v); }},
    };
    // Each pair has u + v <= 1, so one list serves quads and triangles. For a triangle it covers
    // the three corners, a point on the edge u3 = 0 and two interior points.
    const double parameters[][2] = {{0.3, 0.6}, {0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.5, 0.5}, {0.125, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& uv : parameters) {
            SCOPED_TRACE(std::to_string(uv[0]) + " " + std::to_string(uv[1]));
            PatchDerivatives d;
            ASSERT_TRUE(bezierDerivatives(c.patch, uv[0], uv[1], &d));
            SurfaceJet jet;
            ASSERT_TRUE(euclideanJet(d, &jet));
            const Differences r = differences(c.reference, uv[0], uv[1]);
            // The point itself involves no differencing and is held to 1e-12. The limits for first
            // and second derivatives sit one decade above the error of the differences.
            expectNear(jet.S, r.S, 1e-12, "S");
            EXPECT_EQ(jet.S.w, 1.0);
            expectNear(jet.Su, r.Su, 1e-8, "Su");
            expectNear(jet.Sv, r.Sv, 1e-8, "Sv");
            expectNear(jet.Suu, r.Suu, 1e-5, "Suu");
            expectNear(jet.Suv, r.Suv, 1e-5, "Suv");
            expectNear(jet.Svv, r.Svv, 1e-5, "Svv");
        }
        delete c.patch;
    }
}

// The exact values at a sample's parameter are the sample's: same normal side,
// same signs, for interior and edge samples of both classes.
TEST(PatchDerivatives, CurvatureAtASampleParameterIsTheSamples)
{
    testing::internal::CaptureStdout();
    QuadBezier* quad = quadPatch(2, 3, randomNet(12, true, 7));
    quad->evaluate(2);
    TriBezier* tri = triPatch(4, randomNet(15, false, 8));
    tri->evaluate(2);
    testing::internal::GetCapturedStdout();
    // Near zero, where a relative error has no meaning, the limit stays at 1e-8; above 1 it grows
    // with the sample's value.
    auto same = [](const CurvatureRecord& a, const CurvatureRecord& b) {
        const double values[4][2] = {
            {a.gauss, b.gauss}, {a.mean, b.mean}, {a.maxPrincipal, b.maxPrincipal}, {a.minPrincipal, b.minPrincipal}};
        for (const auto& v : values)
            EXPECT_NEAR(v[0], v[1], 1e-8 * std::max(1.0, std::fabs(v[1])));
    };
    // N has to match the sampling that evaluate(2) leaves: sample (s, t) is looked up as the
    // parameter (s / 4, t / 4). The triangle's rows get shorter, row r having N - r + 1 samples.
    const int N = 4;
    for (int s = 0; s <= N; ++s)
        for (int t = 0; t <= N; ++t) {
            SCOPED_TRACE("quad " + std::to_string(s) + " " + std::to_string(t));
            PatchDerivatives d;
            ASSERT_TRUE(bezierDerivatives(quad, double(s) / N, double(t) / N, &d));
            same(curvatureOf(d), quad->sampleCurvatures[quad->sampleIndex(s, t)]);
        }
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N - r; ++c) {
            SCOPED_TRACE("tri " + std::to_string(r) + " " + std::to_string(c));
            PatchDerivatives d;
            ASSERT_TRUE(bezierDerivatives(tri, double(r) / N, double(c) / N, &d));
            same(curvatureOf(d), tri->sampleCurvatures[triIndex(r, c, N)]);
        }
    quad->release();
    tri->release();
    delete quad;
    delete tri;
}

TEST(PatchDerivatives, KnownSurfacesHaveTheirCurvature)
{
    // Normals towards the axis: the surfaces bend towards them, so H < 0.
    QuadBezier* sphere = quadPatch(2, 2, sphereBand(2));
    // Radius 2 gives K = 1/4 and H = -1/2 with both principal curvatures -1/2. Radius 0.5 gives
    // principal curvatures 0 and -1 / 0.5 = -2, hence K = 0 and H = -1; the maximum is the signed
    // one, 0.
    QuadBezier* tube = quadPatch(1, 2, cylinder(0.5));
    for (double u : {0.0, 0.4, 1.0})
        for (double v : {0.0, 0.7, 1.0}) {
            PatchDerivatives d;
            ASSERT_TRUE(bezierDerivatives(sphere, u, v, &d));
            CurvatureRecord r = curvatureOf(d);
            EXPECT_NEAR(r.gauss, 0.25, 1e-12);
            EXPECT_NEAR(r.mean, -0.5, 1e-12);
            EXPECT_NEAR(r.maxPrincipal, -0.5, 1e-6);  // a double root: the square root halves the digits
            EXPECT_NEAR(r.minPrincipal, -0.5, 1e-6);
            ASSERT_TRUE(bezierDerivatives(tube, u, v, &d));
            r = curvatureOf(d);
            EXPECT_NEAR(r.gauss, 0, 1e-12);
            EXPECT_NEAR(r.mean, -1, 1e-12);
            EXPECT_NEAR(r.maxPrincipal, 0, 1e-6);
            EXPECT_NEAR(r.minPrincipal, -2, 1e-6);
        }
    // No net to evaluate: refused, nothing read.
    QuadBezier empty;
    PatchDerivatives d;
    EXPECT_FALSE(bezierDerivatives(&empty, 0.5, 0.5, &d));
    delete sphere;
    delete tube;
}

TEST(PatchDerivatives, FarFromTheOriginAsExactAsNearIt)
{
    // The sphere band (about 3 across) with its centre 3 10^4 units out:
    // rational derivatives there carry the centre in every component, which
    // must not cost the curvature its digits.
    const Point3 centre{18000, -14400, 19200};
    std::vector<Vec4> net = sphereBand(2);
    // A homogeneous point moves by w times the shift: with w = 0.5 its x gains 9000, and dividing
    // by w restores the full 18000.
    for (Vec4& p : net)
        p = Vec4{p.x + p.w * centre.x, p.y + p.w * centre.y, p.z + p.w * centre.z, p.w};
    QuadBezier* sphere = quadPatch(2, 2, net);
    for (double u : {0.0, 0.4, 1.0})
        for (double v : {0.0, 0.7, 1.0}) {
            PatchDerivatives d;
            ASSERT_TRUE(bezierDerivatives(sphere, u, v, &d));
            const CurvatureRecord r = curvatureOf(d);
            // Both limits are 1e-9 of the expected value, looser than the 1e-12 used near the
            // origin.
            EXPECT_NEAR(r.gauss, 0.25, 0.25e-9);
            EXPECT_NEAR(r.mean, -0.5, 0.5e-9);
            SurfaceJet jet;
            ASSERT_TRUE(euclideanJet(d, &jet));
            // Taking the centre away again leaves a vector of the sphere's radius, 2. The rounding
            // term in the limit below is 4 * 3e4 * 2.2e-16, about 2.7e-11, and outweighs the
            // 1e-12.
            const double x = jet.S.x - centre.x, y = jet.S.y - centre.y, z = jet.S.z - centre.z;
            // Within the rounding of coordinates of 3 10^4.
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 2, 1e-12 + 4 * 3e4 * DBL_EPSILON);
        }
    delete sphere;
}
