#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QGLWidget>
#include <QTest>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <Geom_BezierSurface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "base/Allocation.h"
#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "objects/PatchDerivatives.h"
#include "objects/QuadBezier.h"
#include "scene/SceneStore.h"
#include "tests/support/BezierReference.h"
#include "tests/support/GlCanvas.h"
#include "tests/support/TestSupport.h"

// The reference is a plain Bernstein sum of the net, homogeneous and then
// divided, written here independently of the subdivision. Points agree to
// 1e-12 times the size of the net, unit normals to 1e-9, curvatures of known
// surfaces to 1e-9.

namespace {

constexpr double PointTolerance = 1e-12;
constexpr double NormalTolerance = 1e-9;
constexpr double CurvatureTolerance = 1e-9;

Point3 surfacePoint(const std::vector<Vec4>& net, int d1, int d2, double u, double v)
{
    Vec4 s = netSum(
        net, d1, d2, [&](int i) { return bernstein(d1, i, u); }, [&](int j) { return bernstein(d2, j, v); });
    return Point3{s.x / s.w, s.y / s.w, s.z / s.w};
}

// Unit dS/du x dS/dv of the Euclidean surface.
Point3 surfaceNormal(const std::vector<Vec4>& net, int d1, int d2, double u, double v)
{
    auto B1 = [&](int i) { return bernstein(d1, i, u); };
    auto B2 = [&](int j) { return bernstein(d2, j, v); };
    Vec4 S = netSum(net, d1, d2, B1, B2);
    Vec4 Su = netSum(net, d1, d2, [&](int i) { return bernsteinDerivative(d1, i, u); }, B2);
    Vec4 Sv = netSum(net, d1, d2, B1, [&](int j) { return bernsteinDerivative(d2, j, v); });
    // Euclidean derivatives up to the positive factor 1/w^2.
    Point3 a{S.w * Su.x - Su.w * S.x, S.w * Su.y - Su.w * S.y, S.w * Su.z - Su.w * S.z};
    Point3 b{S.w * Sv.x - Sv.w * S.x, S.w * Sv.y - Sv.w * S.y, S.w * Sv.z - Sv.w * S.z};
    Point3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    double l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    return Point3{c.x / l, c.y / l, c.z / l};
}

void setNet(QuadBezier& patch, const std::vector<Vec4>& net, int d1, int d2)
{
    patch.degreeU = d1;
    patch.degreeV = d2;
    patch.pointCount = int(net.size());
    patch.controlPoints = allocVec4s(net.size());
    std::copy(net.begin(), net.end(), patch.controlPoints);
}

std::vector<Vec4> randomNet(std::mt19937& rng, int d1, int d2, bool rational)
{
    std::uniform_real_distribution<double> coordinate(-1, 1), weight(0.5, 2);
    std::vector<Vec4> net;
    for (int p = 0; p < (d1 + 1) * (d2 + 1); ++p) {
        double w = rational ? weight(rng) : 1.0;
        net.push_back(Vec4{w * coordinate(rng), w * coordinate(rng), w * coordinate(rng), w});
    }
    return net;
}

// Evaluates with the standard output captured; returns what was printed.
std::string evaluateQuietly(QuadBezier& patch, int level)
{
    testing::internal::CaptureStdout();
    patch.evaluate(level);
    return testing::internal::GetCapturedStdout();
}

Point3 euclidean(const Vec4& p) { return Point3{p.x / p.w, p.y / p.w, p.z / p.w}; }

// A smooth, regular net of about `size` across near the origin: a jittered
// grid in x, y with random heights, weights in [0.5, 2] when rational; on the
// grid of exactTranslate.
std::vector<Vec4> regularNet(std::mt19937& rng, int d1, int d2, bool rational, double size)
{
    std::uniform_real_distribution<double> jitter(-0.1, 0.1), height(-0.3, 0.3), weight(0.5, 2);
    std::vector<Vec4> net;
    for (int i = 0; i <= d1; ++i)
        for (int j = 0; j <= d2; ++j) {
            const double w = rational ? dyadicWeight(weight(rng)) : 1.0;
            const double x = quantize(size * (i + jitter(rng)) / d1), y = quantize(size * (j + jitter(rng)) / d2),
                         z = quantize(size * height(rng));
            net.push_back(Vec4{w * x, w * y, w * z, w});
        }
    return net;
}

// The largest errors of a patch's samples against the reference, each in
// units of its tolerance: points 1e-12 of the patch's size plus four units in
// the last place of their distance from the origin, normals 1e-12 rad, K and
// H 1e-9 of the local curvature scale (the larger principal curvature, squared
// for K).
struct SampleErrors {
    double point = 0, normal = 0, gauss = 0, mean = 0;
    void add(const Vec4& p, const Vec4* n, const CurvatureRecord& r, const ReferenceSample& ref, double size)
    {
        const Point3& q = ref.point;
        const double far = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        const double dp = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        point = std::max(point, dp / (1e-12 * size + 4 * DBL_EPSILON * far));
        if (n) {
            const Point3& m = ref.normal;
            normal = std::max(normal, std::sqrt((n->x - m.x) * (n->x - m.x) + (n->y - m.y) * (n->y - m.y) +
                                                (n->z - m.z) * (n->z - m.z)) /
                                          1e-12);
        }
        gauss = std::max(gauss, std::fabs(r.gauss - ref.gauss) / (1e-9 * ref.scale * ref.scale));
        mean = std::max(mean, std::fabs(r.mean - ref.mean) / (1e-9 * ref.scale));
    }
};

int fatalStatusOf(void (*run)(), std::string& out)
{
    FatalCatcher catcher;
    int status = -1;
    testing::internal::CaptureStdout();
    try {
        run();
    } catch (const FatalStatus& fatal) {
        status = fatal.status;
    }
    out = testing::internal::GetCapturedStdout();
    return status;
}

}  // namespace

TEST(QuadBezier, ReadsEachKindsBody)
{
    // Kind 4: one degree, the bilinear example.
    std::FILE* f = openText("1  0 0 0  0 1 0  1 0 0  1 1 1  42");
    ASSERT_NE(f, nullptr);
    QuadBezier square;
    EXPECT_EQ(square.read(f, true, false, false), 0);
    EXPECT_EQ(square.degreeU, 1);
    EXPECT_EQ(square.degreeV, 1);
    ASSERT_EQ(square.pointCount, 4);
    EXPECT_EQ(square.controlPoints[1].y, 1);
    EXPECT_EQ(square.controlPoints[3].z, 1);
    EXPECT_EQ(square.controlPoints[3].w, 1);
    EXPECT_FALSE(square.hasNormalPatch);
    int next = 0;
    EXPECT_EQ(std::fscanf(f, "%d", &next), 1);
    EXPECT_EQ(next, 42);
    std::fclose(f);

    // Kind 5 with degrees 2 3: twelve points.
    std::string body = "2 3";
    for (int p = 0; p < 12; ++p)
        body += " " + std::to_string(p) + " 0 " + std::to_string(-p);
    f = openText(body + " 42");
    QuadBezier general;
    general.read(f, false, false, false);
    EXPECT_EQ(general.degreeU, 2);
    EXPECT_EQ(general.degreeV, 3);
    ASSERT_EQ(general.pointCount, 12);
    EXPECT_EQ(general.controlPoints[11].x, 11);
    EXPECT_EQ(general.xMax, 11);
    EXPECT_EQ(general.zMin, -11);
    EXPECT_EQ(std::fscanf(f, "%d", &next), 1);
    EXPECT_EQ(next, 42);
    std::fclose(f);

    // Kind 8: homogeneous coordinates, the box takes the Euclidean points.
    f = openText("1 1  2 4 6 2  0 0 0 1  1 0 0 1  3 3 3 0.5  42");
    QuadBezier rational;
    rational.read(f, false, true, false);
    ASSERT_EQ(rational.pointCount, 4);
    EXPECT_EQ(rational.controlPoints[0].w, 2);
    EXPECT_EQ(rational.controlPoints[3].x, 3);
    EXPECT_EQ(rational.xMax, 6);
    EXPECT_EQ(rational.zMax, 6);
    EXPECT_EQ(rational.yMin, 0);
    std::fclose(f);

    // Kind 10: normal degrees after the degrees, normal points after the net,
    // not in the box.
    f = openText("1 1 0 1  0 0 0  0 1 0  1 0 0  1 1 0   0 0 5  0 1 9  42");
    QuadBezier withNormals;
    withNormals.read(f, false, false, true);
    EXPECT_TRUE(withNormals.hasNormalPatch);
    EXPECT_EQ(withNormals.normalDegreeU, 0);
    EXPECT_EQ(withNormals.normalDegreeV, 1);
    ASSERT_EQ(withNormals.normalPointCount, 2);
    EXPECT_EQ(withNormals.normalPoints[1].z, 9);
    EXPECT_EQ(withNormals.normalPoints[1].w, 1);
    EXPECT_EQ(withNormals.zMax, 0);
    EXPECT_EQ(std::fscanf(f, "%d", &next), 1);
    EXPECT_EQ(next, 42);
    std::fclose(f);
}

TEST(QuadBezier, SamplesEqualTheBernsteinSum)
{
    std::mt19937 rng(5);
    struct Case {
        int d1, d2;
        bool rational;
    } cases[] = {{1, 1, false}, {1, 3, false}, {3, 3, false}, {2, 5, false}, {4, 2, false},
                 {2, 2, true},  {3, 1, true},  {3, 4, true},  {1, 2, true}};
    for (const Case& c : cases)
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE("degrees " + std::to_string(c.d1) + " " + std::to_string(c.d2) +
                         (c.rational ? " rational" : "") + " level " + std::to_string(level));
            std::vector<Vec4> net = randomNet(rng, c.d1, c.d2, c.rational);
            QuadBezier patch;
            setNet(patch, net, c.d1, c.d2);
            EXPECT_EQ(evaluateQuietly(patch, level), "");
            ASSERT_TRUE(patch.evaluated);
            const int N = 1 << level;
            ASSERT_EQ(patch.resolution, N);
            double worst = 0, worstNormal = 0;
            for (int s = 0; s <= N; ++s)
                for (int t = 0; t <= N; ++t) {
                    double u = double(s) / N, v = double(t) / N;
                    size_t i = size_t(s) * (N + 1) + t;
                    Point3 p = surfacePoint(net, c.d1, c.d2, u, v), n = surfaceNormal(net, c.d1, c.d2, u, v);
                    const Vec4 q = asPoint(patch.samplePoints[i]);
                    const Vec4 m = asDirection(patch.sampleNormals[i]);
                    worst = std::max({worst, std::fabs(q.x - p.x), std::fabs(q.y - p.y), std::fabs(q.z - p.z)});
                    worstNormal =
                        std::max({worstNormal, std::fabs(m.x - n.x), std::fabs(m.y - n.y), std::fabs(m.z - n.z)});
                }
            // The random nets have coordinates below 1 (Euclidean below 4).
            EXPECT_LT(worst, 4 * PointTolerance);
            EXPECT_LT(worstNormal, NormalTolerance);
            patch.release();
        }
}

TEST(QuadBezier, EverySampleIsTheSingleSampleFrameBitForBit)
{
    // evaluate may take samples two at a time; each must equal quadSampleFrame
    // on its own, also where the pair has to fall back (degree 1, zero weights,
    // a collapsed edge).
    std::mt19937 rng(12);
    struct Case {
        int d1, d2;
        bool rational;
        void (*damage)(std::vector<Vec4>&);
    } cases[] = {
        {3, 3, false, nullptr},
        {2, 2, true, nullptr},
        {1, 3, false, nullptr},
        {3, 1, true, nullptr},
        {1, 1, false, nullptr},
        {2, 3, true, [](std::vector<Vec4>& net) { net[0].w = 0; }},  // a corner at infinity
        {3, 2, false, [](std::vector<Vec4>& net) { net[1] = net[0]; }},  // P(0, 1) = P(0, 0)
    };
    for (const Case& c : cases)
        for (int level : {0, 1, 3}) {
            SCOPED_TRACE(std::to_string(c.d1) + " " + std::to_string(c.d2) + " level " + std::to_string(level));
            std::vector<Vec4> net = randomNet(rng, c.d1, c.d2, c.rational);
            if (c.damage)
                c.damage(net);
            QuadBezier patch;
            setNet(patch, net, c.d1, c.d2);
            evaluateQuietly(patch, level);
            QuadSampling sampling = prepareQuadSampling(net.data(), c.d1, c.d2, level);
            const int N = 1 << level;
            testing::internal::CaptureStdout();
            for (int s = 0; s <= N; ++s)
                for (int t = 0; t <= N; ++t) {
                    Vec4 point, normal;
                    CurvatureRecord record;
                    quadSampleFrame(sampling, s, t, &point, &normal, &record);
                    size_t i = size_t(s) * (N + 1) + t;
                    const SamplePoint p = samplePointOf(point);
                    const SampleNormal n = sampleNormalOf(normal);
                    EXPECT_EQ(std::memcmp(&p, patch.samplePoints + i, sizeof p), 0) << s << " " << t;
                    EXPECT_EQ(std::memcmp(&n, patch.sampleNormals + i, sizeof n), 0) << s << " " << t;
                    EXPECT_EQ(std::memcmp(&record, patch.sampleCurvatures + i, sizeof record), 0) << s << " " << t;
                    // The evaluation at any parameter gives the sample's values there.
                    Vec4 atPoint, atNormal;
                    CurvatureRecord atRecord;
                    quadFrameAt(sampling, double(s) / N, double(t) / N, RangeUse::Leave, &atPoint, &atNormal,
                                &atRecord);
                    EXPECT_EQ(std::memcmp(&atPoint, &point, sizeof point), 0) << s << " " << t;
                    EXPECT_EQ(std::memcmp(&atNormal, &normal, sizeof normal), 0) << s << " " << t;
                    EXPECT_EQ(std::memcmp(&atRecord, &record, sizeof record), 0) << s << " " << t;
                }
            testing::internal::GetCapturedStdout();
            releaseQuadSampling(sampling);
            patch.release();
        }
}

TEST(QuadBezier, LevelZeroSamplesAreTheCornersWithNetEdgeNormals)
{
    // Degrees 2 3 with distinct corners: normals along (P10 - P00) x (P01 - P00)
    // at P00 and the same orientation at the other three corners.
    std::mt19937 rng(3);
    std::vector<Vec4> net = randomNet(rng, 2, 3, false);
    QuadBezier patch;
    setNet(patch, net, 2, 3);
    evaluateQuietly(patch, 0);
    auto P = [&](int i, int j) { return net[i * 4 + j]; };
    auto unitCross = [](Vec4 a, Vec4 b) {
        Vec4 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
        double l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        return Vec4{c.x / l, c.y / l, c.z / l, 0};
    };
    auto minus = [](Vec4 a, Vec4 b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0}; };
    struct Corner {
        int s, t, i, j, di, dj;
    } corners[] = {{0, 0, 0, 0, 1, 1}, {1, 0, 2, 0, -1, 1}, {0, 1, 0, 3, 1, -1}, {1, 1, 2, 3, -1, -1}};
    for (const Corner& c : corners) {
        size_t k = size_t(c.s) * 2 + c.t;
        // The corner control point, up to the rounding of adding the patch's
        // own origin back.
        Vec4 corner = P(c.i, c.j);
        EXPECT_NEAR(patch.samplePoints[k].x, corner.x, 4 * DBL_EPSILON);
        EXPECT_NEAR(patch.samplePoints[k].z, corner.z, 4 * DBL_EPSILON);
        // du, dv along the net edges, signed so that they point along +u, +v.
        Vec4 du = minus(P(c.i + c.di, c.j), corner), dv = minus(P(c.i, c.j + c.dj), corner);
        if (c.di < 0)
            du = Vec4{-du.x, -du.y, -du.z, 0};
        if (c.dj < 0)
            dv = Vec4{-dv.x, -dv.y, -dv.z, 0};
        Vec4 n = unitCross(du, dv);
        EXPECT_NEAR(patch.sampleNormals[k].x, n.x, 1e-15);
        EXPECT_NEAR(patch.sampleNormals[k].y, n.y, 1e-15);
        EXPECT_NEAR(patch.sampleNormals[k].z, n.z, 1e-15);
    }
    patch.release();
}

TEST(QuadBezier, CurvatureOfKnownSurfaces)
{
    // Sign rule: H < 0 where the surface bends towards dS/du x dS/dv, the
    // direction of the sample normals.
    struct Case {
        const char* name;
        std::vector<Vec4> net;
        int d1, d2;
        // Exact K and H at a Euclidean point p with unit normal n.
        double (*K)(Point3 p);
        double (*H)(Point3 p, Point3 n);
    } cases[] = {
        {"sphere band r = 2", sphereBand(2), 2, 2, [](Point3) { return 0.25; },
         [](Point3 p, Point3 n) {
             // bends towards the centre: H = -1/r when the normal points inwards
             double inwards = -(p.x * n.x + p.y * n.y + p.z * n.z);
             return inwards > 0 ? -0.5 : 0.5;
         }},
        {"cylinder r = 0.5", cylinder(0.5), 1, 2, [](Point3) { return 0.0; },
         [](Point3 p, Point3 n) {
             double inwards = -(p.x * n.x + p.y * n.y);
             return inwards > 0 ? -1.0 : 1.0;
         }},
        {"paraboloid", paraboloid(), 2, 2,
         [](Point3 p) {
             double q = 1 + p.x * p.x + p.y * p.y;
             return 1 / (q * q);
         },
         [](Point3 p, Point3 n) {
             double q = 1 + p.x * p.x + p.y * p.y;
             double h = (2 + p.x * p.x + p.y * p.y) / (2 * std::pow(q, 1.5));
             return n.z > 0 ? -h : h;
         }},
        {"hyperbolic paraboloid z = xy (bilinear)",
         {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}}, 1, 1,
         [](Point3 p) {
             double q = 1 + p.x * p.x + p.y * p.y;
             return -1 / (q * q);
         },
         [](Point3 p, Point3 n) {
             // z = xy: fxx = fyy = 0, fxy = 1: H = -fx fy fxy / q^1.5 w.r.t. the upward normal, sign as above.
             double q = 1 + p.x * p.x + p.y * p.y;
             double h = -p.y * p.x / std::pow(q, 1.5);
             return n.z > 0 ? -h : h;
         }},
    };
    for (Case& c : cases)
        for (int level : {0, 2, 4}) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
            QuadBezier patch;
            setNet(patch, c.net, c.d1, c.d2);
            EXPECT_EQ(evaluateQuietly(patch, level), "");
            const int N = 1 << level;
            for (size_t i = 0; i < size_t(N + 1) * (N + 1); ++i) {
                Point3 p = euclidean(asPoint(patch.samplePoints[i]));
                const Vec4 m = asDirection(patch.sampleNormals[i]);
                Point3 n{m.x, m.y, m.z};
                const CurvatureRecord& r = patch.sampleCurvatures[i];
                EXPECT_NEAR(r.gauss, c.K(p), CurvatureTolerance) << i;
                EXPECT_NEAR(r.mean, c.H(p, n), CurvatureTolerance) << i;
                EXPECT_NEAR(r.maxPrincipal + r.minPrincipal, 2 * r.mean, CurvatureTolerance);
                EXPECT_NEAR(r.maxPrincipal * r.minPrincipal, r.gauss, CurvatureTolerance);
            }
            patch.release();
        }
}

TEST(QuadBezier, EqualWeightsGiveThePolynomialSamplesBitForBit)
{
    std::mt19937 rng(8);
    std::vector<Vec4> net = randomNet(rng, 3, 2, false), doubled = net;
    for (Vec4& p : doubled)
        p = Vec4{2 * p.x, 2 * p.y, 2 * p.z, 2};
    QuadBezier plain, weighted;
    setNet(plain, net, 3, 2);
    setNet(weighted, doubled, 3, 2);
    evaluateQuietly(plain, 4);
    evaluateQuietly(weighted, 4);
    const size_t count = 17 * 17;
    EXPECT_EQ(std::memcmp(plain.samplePoints, weighted.samplePoints, count * sizeof(SamplePoint)), 0);
    EXPECT_EQ(std::memcmp(plain.sampleNormals, weighted.sampleNormals, count * sizeof(SampleNormal)), 0);
    EXPECT_EQ(std::memcmp(plain.sampleCurvatures, weighted.sampleCurvatures, count * sizeof(CurvatureRecord)), 0);
    plain.release();
    weighted.release();
}

TEST(QuadBezier, SamplesMatchTheReferenceFarFromTheOrigin)
{
    // Every kind at levels 0 to 5, from the origin out to 10^4 times the
    // patch's size: the derivatives come from differences of neighbouring
    // sub-net points, which must be rounded at the patch's scale.
    struct Case {
        int kind, d1, d2;
    } cases[] = {{4, 3, 3}, {5, 1, 1}, {5, 2, 5}, {5, 6, 6}, {8, 2, 2}, {8, 3, 4}, {10, 3, 2}};
    const double size = 1.5;
    const Point3 direction{0.6, -0.48, 0.64};
    std::mt19937 rng(21);
    for (const Case& c : cases) {
        const std::vector<Vec4> near = regularNet(rng, c.d1, c.d2, c.kind == 8, size);
        std::vector<Vec4> normals = randomNet(rng, 1, 2, false);
        for (Vec4& n : normals)
            n.z = 2 + n.z;  // kind 10: a normal patch away from zero
        // The samples of lower levels are among those of level 5.
        std::vector<ReferenceSample> reference;
        for (int s = 0; s <= 32; ++s)
            for (int t = 0; t <= 32; ++t)
                reference.push_back(tensorReference(near, c.d1, c.d2, s / 32.0, t / 32.0));
        for (double offset : {0.0, 10.0, 100.0, 1e3, 1e4}) {
            const Point3 o{quantize(offset * size * direction.x), quantize(offset * size * direction.y),
                           quantize(offset * size * direction.z)};
            const std::vector<Vec4> net = exactTranslate(near, o);
            for (int level = 0; level <= 5; ++level) {
                SCOPED_TRACE("kind " + std::to_string(c.kind) + " degrees " + std::to_string(c.d1) + " " +
                             std::to_string(c.d2) + " offset " + std::to_string(offset) + " level " +
                             std::to_string(level));
                QuadBezier patch;
                setNet(patch, net, c.d1, c.d2);
                if (c.kind == 10) {
                    patch.hasNormalPatch = true;
                    patch.normalDegreeU = 1;
                    patch.normalDegreeV = 2;
                    patch.normalPointCount = int(normals.size());
                    patch.normalPoints = allocVec4s(normals.size());
                    std::copy(normals.begin(), normals.end(), patch.normalPoints);
                }
                EXPECT_EQ(evaluateQuietly(patch, level), c.kind == 10 ? "using artificial normals\n" : "");
                const int N = 1 << level, spread = 32 / N;
                SampleErrors errors;
                double normalPatchError = 0;
                for (int s = 0; s <= N; ++s)
                    for (int t = 0; t <= N; ++t) {
                        const size_t i = size_t(s) * (N + 1) + t;
                        ReferenceSample ref = reference[size_t(s * spread) * 33 + t * spread];
                        ref.point = ref.point + o;
                        const Vec4 n = asDirection(patch.sampleNormals[i]);
                        errors.add(asPoint(patch.samplePoints[i]), c.kind == 10 ? nullptr : &n, patch.sampleCurvatures[i], ref,
                                   size);
                        if (c.kind == 10) {
                            Point3 m = surfacePoint(normals, 1, 2, double(s) / N, double(t) / N);
                            double l = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
                            normalPatchError = std::max({normalPatchError, std::fabs(n.x - m.x / l),
                                                         std::fabs(n.y - m.y / l), std::fabs(n.z - m.z / l)});
                        }
                    }
                EXPECT_LE(errors.point, 1.0);
                EXPECT_LE(errors.normal, 1.0);
                EXPECT_LE(errors.gauss, 1.0);
                EXPECT_LE(errors.mean, 1.0);
                EXPECT_LE(normalPatchError, 1e-12);
                patch.release();
            }
        }
    }
}

namespace {

// Worst errors of one case's samples against the extended-precision
// reference: points over the patch's size, normals in radians, K over the
// square and H, k1, k2 over the local curvature scale max(|k1|, |k2|, 1/size).
struct WorstErrors {
    double point = 0, normal = 0, gauss = 0, mean = 0, kMax = 0, kMin = 0;
    void add(const Point3& p, const Point3& n, double K, double H, double k1, double k2, const ReferenceSample& ref,
             double size)
    {
        const Point3& q = ref.point;
        point = std::max(point, std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                          (p.z - q.z) * (p.z - q.z)) /
                                    size);
        const Point3& m = ref.normal;
        const double cx = n.y * m.z - n.z * m.y, cy = n.z * m.x - n.x * m.z, cz = n.x * m.y - n.y * m.x;
        const double dot = n.x * m.x + n.y * m.y + n.z * m.z;
        normal = std::max(normal, std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot));
        const double scale = std::max({std::fabs(ref.maxPrincipal), std::fabs(ref.minPrincipal), 1 / size});
        gauss = std::max(gauss, std::fabs(K - ref.gauss) / (scale * scale));
        mean = std::max(mean, std::fabs(H - ref.mean) / scale);
        kMax = std::max(kMax, std::fabs(k1 - ref.maxPrincipal) / scale);
        kMin = std::max(kMin, std::fabs(k2 - ref.minPrincipal) / scale);
    }
    double curvature() const { return std::max({gauss, mean, kMax, kMin}); }
};

// Open CASCADE's surface properties of the same net, in this program's
// conventions (H and the principal curvatures with respect to the opposite
// normal, as the reference takes them).
Handle(Geom_BezierSurface) openCascadeSurface(const std::vector<Vec4>& net, int d1, int d2)
{
    TColgp_Array2OfPnt poles(1, d1 + 1, 1, d2 + 1);
    TColStd_Array2OfReal weights(1, d1 + 1, 1, d2 + 1);
    for (int i = 0; i <= d1; ++i)
        for (int j = 0; j <= d2; ++j) {
            const Vec4& p = net[size_t(i * (d2 + 1) + j)];
            poles(i + 1, j + 1) = gp_Pnt(p.x / p.w, p.y / p.w, p.z / p.w);
            weights(i + 1, j + 1) = p.w;
        }
    return new Geom_BezierSurface(poles, weights);
}

void addOpenCascade(const Handle(Geom_BezierSurface) & surface, double u, double v, const ReferenceSample& ref,
                    double size, WorstErrors* worst)
{
    GeomLProp_SLProps props(surface, u, v, 2, 1e-300);
    const gp_Pnt p = props.Value();
    const gp_Dir n = props.IsNormalDefined() ? props.Normal() : gp_Dir(0, 0, 1);
    const double nan = std::nan("");
    const bool curved = props.IsCurvatureDefined();
    worst->add(Point3{p.X(), p.Y(), p.Z()}, Point3{n.X(), n.Y(), n.Z()}, curved ? props.GaussianCurvature() : nan,
               curved ? -props.MeanCurvature() : nan, curved ? -props.MinCurvature() : nan,
               curved ? -props.MaxCurvature() : nan, ref, size);
}

}  // namespace

TEST(QuadBezier, SamplesAsExactAsOpenCascadeAtEveryLevel)
{
    // Random smooth nets of each kind, square and thin (a thousand times
    // narrower and flatter across, as fillets are), at the origin and 10^4
    // times their size away, at levels 0, 5 and 8: every sample against the
    // extended-precision Bernstein sum of the net at the origin (moved
    // without rounding), and Open CASCADE's values of the same net there.
    struct Case {
        int d1, d2;
        bool rational;
    } cases[] = {{3, 3, false}, {6, 6, false}, {2, 2, true}, {6, 6, true}};
    const double size = 1.5;
    const Point3 direction{0.6, -0.48, 0.64};
    std::mt19937 rng(26);
    for (const Case& c : cases)
        for (double aspect : {1.0, 1e3}) {
            std::vector<Vec4> near = regularNet(rng, c.d1, c.d2, c.rational, size);
            for (Vec4& p : near) {
                const double w = p.w;
                p = Vec4{p.x, w * quantize(p.y / w / aspect), w * quantize(p.z / w / aspect), w};
            }
            for (double offset : {0.0, 1e4}) {
                const Point3 o{quantize(offset * size * direction.x), quantize(offset * size * direction.y),
                               quantize(offset * size * direction.z)};
                const std::vector<Vec4> net = exactTranslate(near, o);
                const Handle(Geom_BezierSurface) surface = openCascadeSurface(net, c.d1, c.d2);
                for (int level : {0, 5, 8}) {
                    const std::string name = std::to_string(c.d1) + "x" + std::to_string(c.d2) +
                                             (c.rational ? " rational" : "") + " aspect " + std::to_string(int(aspect)) +
                                             " offset " + std::to_string(int(offset)) + " level " + std::to_string(level);
                    SCOPED_TRACE(name);
                    QuadBezier patch;
                    setNet(patch, net, c.d1, c.d2);
                    EXPECT_EQ(evaluateQuietly(patch, level), "");
                    const int N = 1 << level;
                    WorstErrors ours, theirs;
                    double pointGoal = 0;  // worst point error over its goal
                    for (int s = 0; s <= N; ++s)
                        for (int t = 0; t <= N; ++t) {
                            // Level 8: a scattered sixth of the samples, the edges among them.
                            if (level == 8 && (s * 7 + t * 3) % 6 != 0 && s % N != 0 && t % N != 0)
                                continue;
                            const double u = double(s) / N, v = double(t) / N;
                            ReferenceSample ref = tensorReference(near, c.d1, c.d2, u, v);
                            ref.point = ref.point + o;
                            const size_t i = patch.sampleIndex(s, t);
                            const SamplePoint& p = patch.samplePoints[i];
                            const SampleNormal& n = patch.sampleNormals[i];
                            const CurvatureRecord& r = patch.sampleCurvatures[i];
                            ours.add(Point3{p.x, p.y, p.z}, Point3{n.x, n.y, n.z}, r.gauss, r.mean, r.maxPrincipal,
                                     r.minPrincipal, ref, size);
                            const Point3& q = ref.point;
                            const double far = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
                            const double dp = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                                        (p.z - q.z) * (p.z - q.z));
                            pointGoal = std::max(pointGoal, dp / (1e-12 * size + 4 * DBL_EPSILON * far));
                            addOpenCascade(surface, u, v, ref, size, &theirs);
                        }
                    std::printf("%-36s ours: point %.1e normal %.1e K %.1e H %.1e k1 %.1e k2 %.1e | Open CASCADE: "
                                "point %.1e normal %.1e K %.1e H %.1e k1 %.1e k2 %.1e\n",
                                name.c_str(), ours.point, ours.normal, ours.gauss, ours.mean, ours.kMax, ours.kMin,
                                theirs.point, theirs.normal, theirs.gauss, theirs.mean, theirs.kMax, theirs.kMin);
                    EXPECT_LE(pointGoal, 1.0);
                    EXPECT_LE(ours.normal, 1e-12);
                    EXPECT_LE(ours.curvature(), 1e-9);
                    // No worse than Open CASCADE, up to a few units of rounding
                    // (of the coordinates, for the points).
                    const double ulps = 16 * DBL_EPSILON;
                    const double far = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) + 2 * size;
                    EXPECT_LE(ours.point, std::max(theirs.point, 4 * DBL_EPSILON * far / size));
                    EXPECT_LE(ours.normal, std::max(theirs.normal, ulps));
                    EXPECT_LE(ours.gauss, std::max(theirs.gauss, ulps));
                    EXPECT_LE(ours.mean, std::max(theirs.mean, ulps));
                    EXPECT_LE(ours.kMax, std::max(theirs.kMax, ulps));
                    EXPECT_LE(ours.kMin, std::max(theirs.kMin, ulps));
                    patch.release();
                }
            }
        }
}

TEST(QuadBezier, SphereOctantPolesReadTheSphere)
{
    // Octants whose pole is a collapsed edge, on each of the four sides of the
    // domain, quadratic and with raised degrees, at the origin and far from
    // it: every sample, the poles too, has K = 1/r^2, H = -+1/r for the normal
    // side and the radial normal; so the automatic bound is the one value.
    const double r = 2;
    beginCurvatureRange();
    for (Point3 centre : {Point3{0, 0, 0}, Point3{3000, -1000, 2000}})
        for (int raise = 0; raise <= 1; ++raise)
            for (int octant = 0; octant < 8; ++octant) {
                const int signs[3] = {octant & 1 ? -1 : 1, octant & 2 ? -1 : 1, octant & 4 ? -1 : 1};
                int d = 0;
                const std::vector<Vec4> net = sphereOctant(r, centre, signs, octant % 4, raise, &d);
                // The side of the normals, from the middle of the patch.
                const ReferenceSample middle = tensorReference(net, d, d, 0.5, 0.5);
                const Point3& p0 = middle.point;
                const double side = middle.normal.x * (p0.x - centre.x) + middle.normal.y * (p0.y - centre.y) +
                                            middle.normal.z * (p0.z - centre.z) >
                                            0
                                        ? 1.0
                                        : -1.0;
                for (int level : {0, 1, 2, 3, 5, 8}) {
                    SCOPED_TRACE("centre " + std::to_string(centre.x) + " raised " + std::to_string(raise) +
                                 " octant " + std::to_string(octant) + " level " + std::to_string(level));
                    if (centre.x != 0 && level > 5)
                        continue;
                    QuadBezier patch;
                    setNet(patch, net, d, d);
                    EXPECT_EQ(evaluateQuietly(patch, level), "");
                    const int N = 1 << level;
                    double worstK = 0, worstH = 0, worstNormal = 0, worstRadius = 0, worstPrincipal = 0;
                    for (size_t i = 0; i < size_t(N + 1) * (N + 1); ++i) {
                        const Vec4 p = asPoint(patch.samplePoints[i]);
                        const Vec4 n = asDirection(patch.sampleNormals[i]);
                        const CurvatureRecord& c = patch.sampleCurvatures[i];
                        const Point3 radial{(p.x - centre.x) / r, (p.y - centre.y) / r, (p.z - centre.z) / r};
                        worstRadius = std::max(worstRadius, std::fabs(std::sqrt(radial.x * radial.x + radial.y * radial.y +
                                                                                 radial.z * radial.z) -
                                                                       1));
                        worstNormal = std::max({worstNormal, std::fabs(n.x - side * radial.x),
                                                std::fabs(n.y - side * radial.y), std::fabs(n.z - side * radial.z)});
                        worstK = std::max(worstK, std::fabs(c.gauss * r * r - 1));
                        worstH = std::max(worstH, std::fabs(c.mean * r - side));
                        // Every sample is an umbilic: the principal curvatures
                        // must not take the root of the rounding of H^2 - K.
                        worstPrincipal = std::max({worstPrincipal, std::fabs(c.maxPrincipal * r - side),
                                                   std::fabs(c.minPrincipal * r - side)});
                    }
                    // Far out the net's coordinates are rounded at 3000: its
                    // collapsed edge is no longer exactly a point, and next to
                    // it the surface they give is a sphere only to about
                    // 1e-10 at level 5 (1e-8 at level 8, not taken). At the
                    // origin the samples of level 8 lie 1/256 from the pole,
                    // where dS/dv is as short and rounds that much coarser:
                    // 5e-12 there (Open CASCADE's K: 4e-12 to 9e-12).
                    const bool far = centre.x != 0;
                    const double tolerance = far ? 1e-9 : level > 5 ? 1e-11 : 1e-12;
                    EXPECT_LE(worstRadius, 1e-12);
                    EXPECT_LE(worstNormal, far ? 1e-11 : 1e-13);
                    EXPECT_LE(worstK, tolerance);
                    EXPECT_LE(worstH, tolerance);
                    EXPECT_LE(worstPrincipal, tolerance);
                    patch.release();
                }
            }
    EXPECT_NEAR(curvatureMin[GaussCurvature] * r * r, 1, 1e-9);
    EXPECT_NEAR(curvatureMax[GaussCurvature] * r * r, 1, 1e-9);
}

TEST(QuadBezier, CollapsedEdgeKeepsTheLimitOfTheSmallerPrincipalCurvature)
{
    // Bicubics whose edge u = 0 is one point: there K and H grow without
    // bound, while the principal curvature opposite to H's growth tends to a
    // limit along the ray into the patch. Reference: the extended-precision
    // values along that ray, extrapolated to its start (Richardson, from
    // distances 1e-6 and 2e-6).
    std::mt19937 rng(2026);
    int checked = 0;
    for (int trial = 0; trial < 6; ++trial) {
        std::vector<Vec4> net = regularNet(rng, 3, 3, trial % 2 == 1, 1.0);
        for (int j = 1; j <= 3; ++j)
            net[size_t(j)] = net[0];
        QuadBezier patch;
        setNet(patch, net, 3, 3);
        EXPECT_EQ(evaluateQuietly(patch, 2), "");
        const int N = 4;
        for (int t = 0; t <= N; ++t) {
            SCOPED_TRACE("trial " + std::to_string(trial) + " sample (0, " + std::to_string(t) + ")");
            const CurvatureRecord& c = patch.sampleCurvatures[patch.sampleIndex(0, t)];
            EXPECT_TRUE(std::isnan(c.gauss));
            EXPECT_TRUE(std::isnan(c.mean));
            ASSERT_TRUE(std::isnan(c.maxPrincipal) != std::isnan(c.minPrincipal));
            const bool smallerIsMin = std::isnan(c.maxPrincipal);
            // Along the ray towards the middle, its longer component 1.
            const double v0 = double(t) / N;
            double du = 0.5, dv = 0.5 - v0;
            const double longer = std::max(std::fabs(du), std::fabs(dv));
            du /= longer, dv /= longer;
            auto along = [&](double d) {
                const ReferenceSample r = tensorReference(net, 3, 3, d * du, v0 + d * dv);
                return smallerIsMin ? r.minPrincipal : r.maxPrincipal;
            };
            const double limit = 2 * along(1e-6) - along(2e-6);
            const double value = smallerIsMin ? c.minPrincipal : c.maxPrincipal;
            EXPECT_NEAR(value, limit, 1e-9 * std::max(1.0, std::fabs(limit)));
            ++checked;
        }
        patch.release();
    }
    EXPECT_EQ(checked, 30);
}

TEST(QuadBezier, ConeApexKeepsTheGeneratorNormalAndHasNoMeanCurvature)
{
    // A quarter of a circular cone whose edge v = 0 is the apex: along each
    // generator the normal is constant, K = 0 everywhere, while H grows like
    // the inverse distance from the apex and has no limit there.
    const double R = 1.5, h = 2;
    const Point3 apex{400, 250, -300 + h};
    const std::vector<Vec4> net = coneQuarter(apex, R, h, 0);
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        beginCurvatureRange();
        QuadBezier patch;
        setNet(patch, net, 2, 1);
        EXPECT_EQ(evaluateQuietly(patch, level), "");
        const int N = 1 << level;
        for (int s = 0; s <= N; ++s) {
            const size_t tip = size_t(s) * (N + 1), base = tip + N;
            const Vec4 n = asDirection(patch.sampleNormals[tip]), m = asDirection(patch.sampleNormals[base]);
            EXPECT_NEAR(n.x, m.x, 1e-12) << s;
            EXPECT_NEAR(n.y, m.y, 1e-12) << s;
            EXPECT_NEAR(n.z, m.z, 1e-12) << s;
            const CurvatureRecord& c = patch.sampleCurvatures[tip];
            EXPECT_NEAR(c.gauss, 0, 1e-12) << s;
            EXPECT_TRUE(std::isnan(c.mean)) << s;
            // The smaller principal curvature tends to 0, the larger grows.
            EXPECT_TRUE(std::isnan(c.maxPrincipal) != std::isnan(c.minPrincipal)) << s;
            EXPECT_EQ(std::isnan(c.maxPrincipal) ? c.minPrincipal : c.maxPrincipal, 0.0) << s;
            EXPECT_TRUE(std::isfinite(patch.sampleCurvatures[base].mean));
        }
        // The automatic bound of H spans the finite values only.
        EXPECT_TRUE(std::isfinite(curvatureMin[MeanCurvature]) && std::isfinite(curvatureMax[MeanCurvature]));
        EXPECT_NEAR(curvatureMax[GaussCurvature], 0, 1e-12);
        patch.release();
    }
}

TEST(QuadBezier, CornerWithEdgesAlongOneLineTakesTheLimit)
{
    // The paraboloid z = (x^2 + y^2)/2 through x = u + v, y = u^2 - v^2, a
    // biquartic: at the corner (0, 0) both net edges point along x, and
    // dS/du x dS/dv vanishes; everywhere else the map is regular. Every
    // sample, the corner too, has the paraboloid's K = 1/q^2,
    // H = (1 + q)/(2 q^(3/2)) (the normals point down, away from the bend)
    // and normal (x, y, -1)/sqrt(q), with q = 1 + x^2 + y^2.
    // x, y, z as sums of c u^a v^b; u^a has the Bernstein coefficients C(i, a)/C(4, a).
    struct Term {
        double c;
        int a, b;
    };
    const std::vector<Term> xyz[3] = {{{1, 1, 0}, {1, 0, 1}},
                                      {{1, 2, 0}, {-1, 0, 2}},
                                      {{0.5, 2, 0}, {0.5, 0, 2}, {1, 1, 1}, {0.5, 4, 0}, {0.5, 0, 4}, {-1, 2, 2}}};
    for (Point3 offset : {Point3{0, 0, 0}, Point3{-7000, 4000, 1500}}) {
        std::vector<Vec4> net;
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                double e[3] = {offset.x, offset.y, offset.z};
                for (int c = 0; c < 3; ++c)
                    for (const Term& t : xyz[c])
                        e[c] += t.c * binomial(i, t.a) / binomial(4, t.a) * binomial(j, t.b) / binomial(4, t.b);
                net.push_back(Vec4{e[0], e[1], e[2], 1});
            }
        {
            // Read at the exact parameter, as a click or the continuity pass
            // reads: the corner's values are the limits, a parameter near it
            // has its own, and neither touches the tracked range.
            QuadBezier patch;
            setNet(patch, net, 4, 4);
            beginCurvatureRange();
            for (double t : {0.0, 0.25}) {
                PatchDerivatives d;
                SurfaceJet jet;
                ASSERT_TRUE(bezierDerivatives(&patch, t, t, &d) && euclideanJet(d, &jet));
                const PatchCurvature c = bezierCurvature(&patch, t, t, d, jet);
                const double px = 2 * t, q = 1 + px * px;  // x = 2t, y = 0
                EXPECT_EQ(c.limit, t == 0) << t;
                EXPECT_NEAR(c.curvature.gauss, 1 / (q * q), 1e-9) << t;
                EXPECT_NEAR(c.curvature.mean, (1 + q) / (2 * std::pow(q, 1.5)), 1e-9) << t;
                EXPECT_NEAR(c.normal.x, px / std::sqrt(q), 1e-9) << t;
                EXPECT_NEAR(c.normal.y, 0, 1e-9) << t;
                EXPECT_NEAR(c.normal.z, -1 / std::sqrt(q), 1e-9) << t;
            }
            EXPECT_EQ(rangeFresh, 1);
            patch.release();
        }
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE("offset " + std::to_string(offset.x) + " level " + std::to_string(level));
            beginCurvatureRange();
            QuadBezier patch;
            setNet(patch, net, 4, 4);
            EXPECT_EQ(evaluateQuietly(patch, level), "");
            const int N = 1 << level;
            double gauss = 0, mean = 0, normal = 0;
            for (size_t i = 0; i < size_t(N + 1) * (N + 1); ++i) {
                const double px = patch.samplePoints[i].x - offset.x, py = patch.samplePoints[i].y - offset.y;
                const double q = 1 + px * px + py * py;
                const Vec4 n = asDirection(patch.sampleNormals[i]);
                gauss = std::max(gauss, std::fabs(patch.sampleCurvatures[i].gauss - 1 / (q * q)));
                mean = std::max(mean, std::fabs(patch.sampleCurvatures[i].mean - (1 + q) / (2 * std::pow(q, 1.5))));
                normal = std::max({normal, std::fabs(n.x - px / std::sqrt(q)), std::fabs(n.y - py / std::sqrt(q)),
                                   std::fabs(n.z + 1 / std::sqrt(q))});
            }
            EXPECT_LE(gauss, 1e-9);
            EXPECT_LE(mean, 1e-9);
            EXPECT_LE(normal, 1e-9);
            EXPECT_NEAR(patch.sampleCurvatures[0].gauss, 1, 1e-9);  // the apex, K's maximum
            EXPECT_NEAR(curvatureMax[GaussCurvature], 1, 1e-9);
            patch.release();
        }
    }
}

TEST(QuadBezier, NormalPatchReplacesTheNormals)
{
    std::mt19937 rng(4);
    struct Case {
        int e1, e2;
    } cases[] = {{2, 3}, {1, 1}, {0, 0}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.e1) + " " + std::to_string(c.e2));
        QuadBezier patch;
        setNet(patch, sphereBand(1), 2, 2);
        std::vector<Vec4> normals = randomNet(rng, c.e1, c.e2, false);
        for (Vec4& n : normals)
            n.z = 2 + n.z;  // keeps the normal patch away from zero
        patch.hasNormalPatch = true;
        patch.normalDegreeU = c.e1;
        patch.normalDegreeV = c.e2;
        patch.normalPointCount = int(normals.size());
        patch.normalPoints = allocVec4s(normals.size());
        std::copy(normals.begin(), normals.end(), patch.normalPoints);
        EXPECT_EQ(evaluateQuietly(patch, 3), "using artificial normals\n");
        QuadBezier geometry;
        setNet(geometry, sphereBand(1), 2, 2);
        evaluateQuietly(geometry, 3);
        for (int s = 0; s <= 8; ++s)
            for (int t = 0; t <= 8; ++t) {
                size_t i = size_t(s) * 9 + t;
                Point3 n = surfacePoint(normals, c.e1, c.e2, s / 8.0, t / 8.0);
                double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                EXPECT_NEAR(patch.sampleNormals[i].x, n.x / l, NormalTolerance);
                EXPECT_NEAR(patch.sampleNormals[i].y, n.y / l, NormalTolerance);
                EXPECT_NEAR(patch.sampleNormals[i].z, n.z / l, NormalTolerance);
                // Points and curvatures still come from the geometry.
                EXPECT_EQ(patch.samplePoints[i].x, geometry.samplePoints[i].x);
                EXPECT_EQ(patch.sampleCurvatures[i].mean, geometry.sampleCurvatures[i].mean);
            }
        patch.release();
        geometry.release();
    }
}

TEST(QuadBezier, DegreesBelowOneAreReadButNotEvaluated)
{
    struct Case {
        const char* body;
        bool normalPatch;
        int points;  // read from the body
        const char* printed;
        bool evaluated;
    } cases[] = {
        {"0 2  0 0 0  1 0 0  2 0 0  42", false, 3, "Warning: tensor-product patch of degree 0 2 not evaluated \n",
         false},
        {"3 0  0 0 0  1 0 0  2 0 0  3 0 0  42", false, 4,
         "Warning: tensor-product patch of degree 3 0 not evaluated \n", false},
        {"-1 2  42", false, 0, "Warning: tensor-product patch of degree -1 2 not evaluated \n", false},
        {"-3 -3  42", false, 0, "Warning: tensor-product patch of degree -3 -3 not evaluated \n", false},
        {"1 1 -1 2  0 0 0  0 1 0  1 0 0  1 1 0  42", true, 4, "Warning: normal patch of degree -1 2 ignored \n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::FILE* f = openText(c.body);
        QuadBezier patch;
        patch.read(f, false, false, c.normalPatch);
        EXPECT_EQ(patch.pointCount, c.points);
        int next = 0;
        EXPECT_EQ(std::fscanf(f, "%d", &next), 1);
        EXPECT_EQ(next, 42);
        std::fclose(f);
        EXPECT_EQ(evaluateQuietly(patch, 3), c.printed);
        EXPECT_EQ(patch.evaluated, c.evaluated);
        if (c.evaluated)  // the normals of the flat geometry stay
            EXPECT_EQ(patch.sampleNormals[40].z, 1.0);
        // Drawing and flipping an unevaluated patch do nothing.
        patch.flipNormal();
        EXPECT_EQ(patch.normalFlipped, c.evaluated ? 1 : 0);
        patch.release();
    }
}

TEST(QuadBezier, HugeCountsEndAsOutOfMemory)
{
    std::string out;
    // (d1 + 1)(d2 + 1) control points beyond what an int counts: no file can
    // hold them, and the body is not read.
    EXPECT_EQ(fatalStatusOf(
                  [] {
                      std::FILE* f = openText("2000000000 2000000000 0 0 0");
                      QuadBezier patch;
                      EXPECT_EQ(patch.read(f, false, false, false), 1);
                      EXPECT_EQ(patch.controlPoints, nullptr);
                      std::fclose(f);
                  },
                  out),
              -1);
    EXPECT_EQ(out, "Warning: patch 0 declares 12000000012000000003 numbers, more than the 6 bytes left in the file "
                   "can hold; reading stops \n");
    // Samples of a level far beyond what can be held.
    EXPECT_EQ(fatalStatusOf(
                  [] {
                      QuadBezier patch;
                      setNet(patch, paraboloid(), 2, 2);
                      patch.evaluate(40);
                  },
                  out),
              1);
    EXPECT_EQ(out, "not enough memory\n");
}

TEST(QuadBezier, FlipNormalNegatesAndTwoFlipsRestore)
{
    QuadBezier patch;
    setNet(patch, sphereBand(1), 2, 2);
    evaluateQuietly(patch, 2);
    std::vector<SampleNormal> before(patch.sampleNormals, patch.sampleNormals + 25);
    patch.flipNormal();
    EXPECT_EQ(patch.normalFlipped, 1);
    for (size_t i = 0; i < 25; ++i) {
        EXPECT_EQ(patch.sampleNormals[i].x, -before[i].x);
        EXPECT_EQ(patch.sampleNormals[i].z, -before[i].z);
    }
    patch.flipNormal();
    EXPECT_EQ(patch.normalFlipped, 0);
    EXPECT_EQ(std::memcmp(before.data(), patch.sampleNormals, 25 * sizeof(SampleNormal)), 0);
    patch.release();
}

// Drawing, in a real OpenGL context: an orthographic view of [-1, 1]^2 (z in
// [-1, 1]) on Size x Size pixels, seen from +z.
namespace {

struct Canvas : GlCanvas {
    static constexpr int Size = 64;
    Canvas() : GlCanvas(Size, Size, -1, 1, -1, 1) {}
};

// The primitives that a drawing call hands to OpenGL, read back in feedback mode
// (window coordinates, after clipping, before culling is not guaranteed, so
// culling is off while recording).
struct Primitive {
    GLfloat token;
    std::vector<Point3> vertices;  // window x, y and depth
};

template <class Draw>
std::vector<Primitive> record(Draw draw)
{
    static std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint used = glRenderMode(GL_RENDER);
    std::vector<Primitive> out;
    EXPECT_GE(used, 0) << "feedback buffer too small";
    for (GLint k = 0; k < used;) {
        Primitive p{buffer[k++], {}};
        int count = 0;
        if (p.token == GL_POLYGON_TOKEN)
            count = int(buffer[k++]);
        else if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN)
            count = 2;
        else if (p.token == GL_POINT_TOKEN)
            count = 1;
        for (int v = 0; v < count; ++v, k += 3)
            p.vertices.push_back(Point3{buffer[k], buffer[k + 1], buffer[k + 2]});
        out.push_back(p);
    }
    return out;
}

double signedArea(const std::vector<Point3>& v)
{
    double a = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const Point3 &p = v[i], &q = v[(i + 1) % v.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// A flat biquadratic over [-0.8, 0.8]^2 in z = 0, u along x, v along y: normals +z.
std::vector<Vec4> flatNet()
{
    std::vector<Vec4> net;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net.push_back(Vec4{-0.8 + 0.8 * i, -0.8 + 0.8 * j, 0, 1});
    return net;
}

}  // namespace

TEST(QuadBezierDrawing, SurfaceCoversThePatchAndWindsWithTheNormals)
{
    Canvas canvas;
    QuadBezier patch;
    setNet(patch, flatNet(), 2, 2);
    evaluateQuietly(patch, 3);
    ASSERT_EQ(patch.sampleNormals[0].z, 1.0);
    for (int flips = 0; flips < 3; ++flips) {
        SCOPED_TRACE(flips);
        canvas.begin(true);
        patch.drawSurface(flips != 1);
        GLint shadeModel = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
        EXPECT_EQ(shadeModel, GL_SMOOTH);  // flat shading only inside the call
        canvas.finish();
        // Front faces while the normals face the viewer; culled once flipped.
        int expected = patch.normalFlipped ? 0 : 255;
        EXPECT_EQ(canvas.level(0, 0), expected);
        EXPECT_EQ(canvas.level(-0.7, 0.7), expected);
        EXPECT_EQ(canvas.level(0.75, -0.75), expected);
        EXPECT_EQ(canvas.level(0.9, 0.9), 0);
        canvas.begin(false);
        auto prims = record([&] { patch.drawSurface(true); });
        double area = 0;
        for (const Primitive& p : prims)
            area += signedArea(p.vertices);
        // 1.6^2 of the 2^2 view, on 64^2 pixels; counter-clockwise unless flipped.
        EXPECT_NEAR(area, (patch.normalFlipped ? -1 : 1) * 0.64 * 64 * 64, 1e-3);
        patch.flipNormal();
    }
    patch.release();
}

TEST(QuadBezierDrawing, CurvatureMapColoursTheParaboloidAndFollowsFlips)
{
    Canvas canvas;
    QuadBezier patch;
    setNet(patch, paraboloid(), 2, 2);
    beginCurvatureRange();
    evaluateQuietly(patch, 4);
    const int Red[3] = {217, 0, 0}, Blue[3] = {0, 0, 217};
    auto expectColour = [&](double x, double y, const int* c) {
        const unsigned char* p = canvas.rgb(x, y);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c[k], 12) << x << " " << y << " channel " << k;
    };
    testing::internal::CaptureStdout();  // the bound lines
    // Gaussian: 1 at the centre (red), 1/9 at the corners (blue).
    setCurvatureBound(curvatureMin[GaussCurvature], curvatureMax[GaussCurvature]);
    EXPECT_NEAR(boundHigh, 1.0, 1e-12);
    EXPECT_NEAR(boundLow, 1.0 / 9, 1e-12);
    canvas.begin(false);
    patch.drawCurvature(GaussCurvature);
    canvas.finish();
    expectColour(0, 0, Red);
    expectColour(-0.98, -0.98, Blue);
    expectColour(0.98, 0.98, Blue);
    GLboolean lighting = GL_TRUE;
    glGetBooleanv(GL_LIGHTING, &lighting);
    EXPECT_EQ(lighting, GL_FALSE);

    // Mean curvature: -1 at the centre, about -0.385 at the corners; after a flip
    // the values are negated, so under the mirrored bound the centre is red.
    double low = curvatureMin[MeanCurvature], high = curvatureMax[MeanCurvature];
    EXPECT_NEAR(low, -1, 1e-12);
    setCurvatureBound(low, high);
    canvas.begin(false);
    patch.drawCurvature(MeanCurvature);
    canvas.finish();
    expectColour(0, 0, Blue);
    expectColour(0.98, -0.98, Red);
    patch.flipNormal();
    setCurvatureBound(-high, -low);
    canvas.begin(false);
    patch.drawCurvature(MeanCurvature);
    canvas.finish();
    expectColour(0, 0, Red);
    expectColour(0.98, -0.98, Blue);
    // Gaussian curvature keeps its sign.
    setCurvatureBound(curvatureMin[GaussCurvature], curvatureMax[GaussCurvature]);
    canvas.begin(false);
    patch.drawCurvature(GaussCurvature);
    canvas.finish();
    expectColour(0, 0, Red);
    setCurvatureBound(0, 0);
    testing::internal::GetCapturedStdout();
    patch.release();
}

TEST(QuadBezierDrawing, MeshDrawsTheNetLinesOnly)
{
    Canvas canvas;
    QuadBezier patch;
    setNet(patch, flatNet(), 2, 2);
    canvas.begin(false);
    patch.drawMesh();  // drawable without evaluation
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    canvas.finish();
    for (double c : {-0.4, 0.4}) {
        EXPECT_EQ(canvas.level(c, c), 0) << "inside a cell";
    }
    // Somewhere on the lines x = 0 and y = -0.8 within a pixel.
    auto lit = [&](double x, double y) {
        int best = 0;
        for (int d = -1; d <= 1; ++d)
            best = std::max({best, canvas.level(x + d / 32.0, y), canvas.level(x, y + d / 32.0)});
        return best;
    };
    EXPECT_EQ(lit(0, 0.4), 255);
    EXPECT_EQ(lit(-0.4, -0.8), 255);
    EXPECT_EQ(lit(0.8, 0.6), 255);
    patch.release();
}

TEST(QuadBezierDrawing, LinesHandEachSampleQuadrilateralInWindingOrder)
{
    Canvas canvas;
    QuadBezier patch;
    setNet(patch, flatNet(), 2, 2);
    evaluateQuietly(patch, 2);
    const Vec4 lightPoint{0, 0, 1, 1}, lightDirection{1, 0, 0, 0};
    for (int flipped = 0; flipped < 2; ++flipped) {
        canvas.begin(false);
        auto prims = record([&] { patch.drawLines(&lightPoint, &lightDirection, 0.1, 0); });
        // OpenGL may split each quadrilateral; every piece winds the same way.
        double area = 0;
        for (const Primitive& p : prims) {
            EXPECT_EQ(p.token, GL_POLYGON_TOKEN);
            double a = signedArea(p.vertices);
            EXPECT_GT(flipped ? -a : a, 0.0);
            area += a;
        }
        // Sixteen quadrilaterals of 0.4 x 0.4 of the view: 12.8^2 pixels each.
        EXPECT_NEAR(area, (flipped ? -1 : 1) * 16 * 12.8 * 12.8, 1e-2);
        patch.flipNormal();
    }
    patch.release();
}

TEST(QuadBezierDrawing, NeedlesRunAlongTheNormalsByTheirCurvature)
{
    Canvas canvas;
    QuadBezier patch;
    setNet(patch, paraboloid(), 2, 2);
    evaluateQuietly(patch, 2);
    const double scale = 0.3;
    for (int flipped = 0; flipped < 2; ++flipped) {
        canvas.begin(false);
        // A view of [-2, 2]^3, so that no needle is clipped.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -2, 2);
        glEnable(GL_LIGHTING);
        auto prims = record([&] { patch.drawNeedles(MeanCurvature, scale); });
        GLboolean lighting = GL_FALSE;
        glGetBooleanv(GL_LIGHTING, &lighting);
        EXPECT_EQ(lighting, GL_TRUE);
        ASSERT_EQ(prims.size(), 25u);
        for (size_t i = 0; i < 25; ++i) {
            const Vec4 p = asPoint(patch.samplePoints[i]);
            const Vec4 n = asDirection(patch.sampleNormals[i]);
            double d = patch.sampleCurvatures[i].mean;  // not negated after a flip
            Point3 e{p.x + scale * d * n.x, p.y + scale * d * n.y, p.z + scale * d * n.z};
            ASSERT_EQ(prims[i].vertices.size(), 2u);
            const Point3& a = prims[i].vertices[0];
            const Point3& b = prims[i].vertices[1];
            EXPECT_NEAR(a.x, (p.x + 2) * 16, 1e-3);
            EXPECT_NEAR(a.y, (p.y + 2) * 16, 1e-3);
            EXPECT_NEAR(b.x, (e.x + 2) * 16, 1e-3);
            EXPECT_NEAR(b.y, (e.y + 2) * 16, 1e-3);
            EXPECT_NEAR(b.z - a.z, -(e.z - p.z) / 4, 1e-5);
        }
        patch.flipNormal();
    }
    patch.release();
}

#include <QAction>
#include <QImage>

#include "tests/support/WindowFixture.h"

namespace {

std::string exampleScene(const char* name) { return readFile(std::string(ONDRIX_EXAMPLES_DIR) + "/" + name); }

// Lines of `out` that start with the bound text.
std::vector<std::string> boundLines(const std::string& out)
{
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(out))
        if (line.rfind("Curvature bound: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

bool isWhite(const WindowFixture::Rgb& c) { return c.r == 255 && c.g == 255 && c.b == 255; }

}  // namespace

TEST(QuadBezierWindow, SphereBandCurvatureMapIsOneColour)
{
    WindowFixture w;
    w.openScene(exampleScene("quad_sphere_band.ox"), "band.ox");
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    QImage image = w.grab();
    std::vector<std::string> lines = boundLines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Curvature bound: [0.2500000000 .. 0.2500000000] ");
    // Left of the legend every pixel is the background or the one map colour:
    // green, the middle of the ramp, since the bound has no width.
    int green = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() * 3 / 4; ++x) {
            WindowFixture::Rgb c = w.pixel(x, y);
            if (isWhite(c))
                continue;
            if (nearColour(c, 0, 191, 0, 1))
                ++green;
            else
                ++other;
        }
    EXPECT_GT(green, 5000);
    EXPECT_EQ(other, 0);
}

TEST(QuadBezierWindow, FilletedBoxBoundStaysWithinItsCurvature)
{
    // K is 0 on the faces and fillets and 1/rho^2 = 4 on the corners, poles
    // included: the automatic bound is [0, 4], and the map shows both ends.
    WindowFixture w;
    w.openScene(filletedBoxScene(Point3{2500, -1200, 800}, 0.5), "box.ox");
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    w.grab();
    std::vector<std::string> lines = boundLines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 1u);
    double low = 1, high = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "Curvature bound: [%lf .. %lf]", &low, &high), 2) << lines[0];
    EXPECT_NEAR(low, 0, 4e-9) << lines[0];
    EXPECT_NEAR(high, 4, 4e-9) << lines[0];
    int red = 0, blue = 0;
    const QImage& image = w.lastImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() * 3 / 4; ++x) {
            WindowFixture::Rgb c = w.pixel(x, y);
            red += nearColour(c, 217, 0, 0, 2);
            blue += nearColour(c, 0, 0, 217, 2);
        }
    EXPECT_GT(red, 2000);  // the four corners seen from above
    EXPECT_GT(blue, 20000);
}

TEST(QuadBezierWindow, ParaboloidCurvatureMapIsRedInTheMiddleAndBlueAtTheCorners)
{
    WindowFixture w;
    w.openScene(exampleScene("quad_paraboloid.ox"), "paraboloid.ox");
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    QImage image = w.grab();
    std::vector<std::string> lines = boundLines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Curvature bound: [0.1111111111 .. 1.0000000000] ");
    // The square seen from above: its extent along the middle row and column.
    const int cx = image.width() / 2, cy = image.height() / 2;
    int left = cx, right = cx, top = cy, bottom = cy;
    while (left > 0 && !isWhite(w.pixel(left - 1, cy)))
        --left;
    while (right < image.width() - 1 && !isWhite(w.pixel(right + 1, cy)))
        ++right;
    while (top > 0 && !isWhite(w.pixel(cx, top - 1)))
        --top;
    while (bottom < image.height() - 1 && !isWhite(w.pixel(cx, bottom + 1)))
        ++bottom;
    ASSERT_GT(right - left, 100);
    ASSERT_GT(bottom - top, 100);
    EXPECT_TRUE(nearColour(w.pixel(cx, cy), 217, 0, 0, 8));
    for (int x : {left + 2, right - 2})
        for (int y : {top + 2, bottom - 2})
            EXPECT_TRUE(nearColour(w.pixel(x, y), 0, 0, 217, 12)) << x << " " << y;
}

namespace {

// Reads the records of an example scene (group lines skipped).
// The example NAME as the loader reads it, every group at `level`.
std::vector<QuadBezier*> loadExamplePatches(const char* name, int level, std::string* out = nullptr)
{
    std::string printed = loadExample(name, level);
    if (out)
        *out = printed;
    std::vector<QuadBezier*> loaded;
    for (int i = 1; i <= patchCount; ++i)
        loaded.push_back(static_cast<QuadBezier*>(::patches[i].object));
    return loaded;
}


}  // namespace

TEST(QuadBezierExamples, HullHasOneFlawedPatchThatMeetsItsNeighbours)
{
    std::vector<QuadBezier*> patches = loadExamplePatches("quad_hull_flaw.ox", 3);
    ASSERT_EQ(patches.size(), 36u);
    auto exactGauss = [](double x, double y) {
        double fx = 0.24 * x + 0.09 * x * x - 0.02 * y * y + 0.01 * y, fy = 0.24 * y - 0.04 * x * y + 0.01 * x;
        double fxx = 0.24 + 0.18 * x, fyy = 0.24 - 0.04 * x, fxy = -0.04 * y + 0.01;
        double q = 1 + fx * fx + fy * fy;
        return (fxx * fyy - fxy * fxy) / (q * q);
    };
    std::vector<double> deviation;
    for (QuadBezier* p : patches) {
        EXPECT_EQ(p->degreeU, 3);
        double worst = 0;
        for (size_t i = 0; i < 81; ++i) {
            const Vec4 q = asPoint(p->samplePoints[i]);
            worst = std::max(worst, std::fabs(p->sampleCurvatures[i].gauss - exactGauss(q.x, q.y)));
        }
        deviation.push_back(worst);
    }
    // Patch (3, 2) of the 6 x 6 cells, record 3 * 6 + 2.
    for (size_t k = 0; k < 36; ++k)
        if (k == 20)
            EXPECT_GT(deviation[k], 0.02) << "the flaw must show in the map";
        else
            EXPECT_LT(deviation[k], CurvatureTolerance) << k;
    // The flawed patch still meets its neighbours along all four edges.
    auto sample = [&](size_t patch, int s, int t) { return patches[patch]->samplePoints[size_t(s) * 9 + t]; };
    for (int e = 0; e <= 8; ++e) {
        EXPECT_NEAR(sample(20, 8, e).z, sample(26, 0, e).z, 1e-15);
        EXPECT_NEAR(sample(20, 0, e).z, sample(14, 8, e).z, 1e-15);
        EXPECT_NEAR(sample(20, e, 8).z, sample(21, e, 0).z, 1e-15);
        EXPECT_NEAR(sample(20, e, 0).z, sample(19, e, 8).z, 1e-15);
    }
}

TEST(QuadBezierExamples, SphereBandAndNormalPatchAreExact)
{
    std::vector<QuadBezier*> band = loadExamplePatches("quad_sphere_band.ox", 3);
    ASSERT_EQ(band.size(), 4u);
    for (QuadBezier* p : band) {
        for (size_t i = 0; i < 81; ++i) {
            Point3 q = euclidean(asPoint(p->samplePoints[i]));
            EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 2.0, 1e-12);
            EXPECT_NEAR(p->sampleCurvatures[i].gauss, 0.25, CurvatureTolerance);
        }
    }

    std::string printed;
    std::vector<QuadBezier*> withNormals = loadExamplePatches("quad_normal_patch.ox", 3, &printed);
    ASSERT_EQ(withNormals.size(), 1u);
    QuadBezier* p = withNormals[0];
    size_t at = printed.find("using artificial normals\n");
    EXPECT_NE(at, std::string::npos) << printed;
    EXPECT_EQ(printed.find("using artificial normals", at + 1), std::string::npos) << "once for the patch";
    for (size_t i = 0; i < 81; ++i) {
        const Vec4 q = asPoint(p->samplePoints[i]);
        double l = std::sqrt(q.x * q.x + q.y * q.y + 1);
        EXPECT_NEAR(p->sampleNormals[i].x, -q.x / l, NormalTolerance);
        EXPECT_NEAR(p->sampleNormals[i].y, -q.y / l, NormalTolerance);
        EXPECT_NEAR(p->sampleNormals[i].z, 1 / l, NormalTolerance);
    }
}
