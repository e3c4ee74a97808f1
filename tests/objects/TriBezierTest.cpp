#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QAction>
#include <QColor>
#include <QGLWidget>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/Allocation.h"
#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "objects/PatchDerivatives.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"
#include "tests/support/BezierReference.h"
#include "tests/support/GlCanvas.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

// Reference values here come from a plain Bernstein sum of the net, written
// independently of the de Casteljau code. Points agree to 1e-12 times the size
// of the net, unit normals to 1e-9.

namespace {

constexpr double PointTolerance = 1e-12;
constexpr double NormalTolerance = 1e-9;

// The net entry P(i, j, k), stored at row k, column j.
const Vec4& netPoint(const std::vector<Vec4>& net, int n, int i, int j, int k)
{
    (void)i;
    return net[triIndex(k, j, n)];
}

// sum over i + j + k = n of n!/(i! j! k!) u1^i u2^j u3^k f(i, j, k)
template <class F>
Point3 bernsteinSum(int n, double u1, double u2, double u3, F f)
{
    Point3 s{0, 0, 0};
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            int i = n - j - k;
            double w = binomial(n, k) * binomial(n - k, j) * std::pow(u1, i) * std::pow(u2, j) * std::pow(u3, k);
            Point3 p = f(i, j, k);
            s.x += w * p.x;
            s.y += w * p.y;
            s.z += w * p.z;
        }
    return s;
}

Point3 surfacePoint(const std::vector<Vec4>& net, int n, double u1, double u2, double u3)
{
    return bernsteinSum(n, u1, u2, u3, [&](int i, int j, int k) {
        const Vec4& p = netPoint(net, n, i, j, k);
        return Point3{p.x, p.y, p.z};
    });
}

// Unit dS/du1 x dS/du2 with u3 = 1 - u1 - u2.
Point3 surfaceNormal(const std::vector<Vec4>& net, int n, double u1, double u2, double u3)
{
    auto difference = [&](int di, int dj) {
        return bernsteinSum(n - 1, u1, u2, u3, [&](int i, int j, int k) {
            const Vec4& a = netPoint(net, n, i + di, j + dj, k);
            const Vec4& b = netPoint(net, n, i, j, k + 1);
            return Point3{n * (a.x - b.x), n * (a.y - b.y), n * (a.z - b.z)};
        });
    };
    Point3 su1 = difference(1, 0), su2 = difference(0, 1);
    Point3 c{su1.y * su2.z - su1.z * su2.y, su1.z * su2.x - su1.x * su2.z, su1.x * su2.y - su1.y * su2.x};
    double l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    return Point3{c.x / l, c.y / l, c.z / l};
}

std::vector<Vec4> randomNet(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::vector<Vec4> net(triPointCount(n));
    for (Vec4& p : net)
        p = Vec4{coordinate(rng), coordinate(rng), coordinate(rng), 1.0};
    return net;
}

// A patch holding copies of the given nets, as read would leave it.
void setNets(TriBezier& patch, const std::vector<Vec4>& net, int n)
{
    patch.degree = n;
    patch.pointCount = int(net.size());
    patch.controlPoints = allocVec4s(net.size());
    for (size_t p = 0; p < net.size(); ++p)
        patch.controlPoints[p] = net[p];
}

void setNormalNet(TriBezier& patch, const std::vector<Vec4>& net, int m)
{
    patch.hasNormalPatch = true;
    patch.normalDegree = m;
    patch.normalPointCount = int(net.size());
    patch.normalPoints = allocVec4s(net.size());
    for (size_t p = 0; p < net.size(); ++p)
        patch.normalPoints[p] = net[p];
}

// Calls f(r, c, u1, u2, u3, sample index) for every sample of a level-`level` grid.
template <class F>
void forEachSample(int level, F f)
{
    int N = 1 << level;
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N - r; ++c) {
            double u1 = double(r) / N, u2 = double(c) / N;
            f(r, c, u1, u2, 1.0 - u1 - u2, triIndex(r, c, N));
        }
}

// a: a Vec4 or a sample's point or normal.
template <class A>
double distance(const A& a, const Point3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

std::string netText(const std::vector<Vec4>& net)
{
    std::string text;
    char line[128];
    for (const Vec4& p : net) {
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
        text += line;
    }
    return text;
}

TEST(TriBezier, ReadsTheNetInRecordOrderAndItsBox)
{
    std::FILE* f = openText("1  0 0 0  2 0 1  0 3 -1\n");
    ASSERT_NE(f, nullptr);
    TriBezier flat, withNormals;
    EXPECT_EQ(flat.read(f, false), 0);
    EXPECT_EQ(flat.degree, 1);
    ASSERT_EQ(flat.pointCount, 3);
    EXPECT_EQ(flat.controlPoints[1].x, 2);
    EXPECT_EQ(flat.controlPoints[2].y, 3);
    EXPECT_EQ(flat.controlPoints[2].w, 1);
    EXPECT_FALSE(flat.hasNormalPatch);
    EXPECT_EQ(flat.boxEmpty, 0);
    EXPECT_EQ(flat.xMax, 2);
    EXPECT_EQ(flat.yMax, 3);
    EXPECT_EQ(flat.zMin, -1);
    EXPECT_EQ(flat.zMax, 1);
    std::fclose(f);

    // Kind 9: the normal patch follows; the stream is left right after the body.
    f = openText("1 0  0 0 0  1 0 0  0 1 0   5 6 7   3\n");
    EXPECT_EQ(withNormals.read(f, true), 0);
    EXPECT_TRUE(withNormals.hasNormalPatch);
    EXPECT_EQ(withNormals.normalDegree, 0);
    ASSERT_EQ(withNormals.normalPointCount, 1);
    EXPECT_EQ(withNormals.normalPoints[0].z, 7);
    EXPECT_EQ(withNormals.zMax, 0);  // normal-patch points are not in the box
    int next = 0;
    EXPECT_EQ(std::fscanf(f, "%d", &next), 1);
    EXPECT_EQ(next, 3);
    std::fclose(f);
}

TEST(TriBezier, SamplePointsEqualTheBernsteinSum)
{
    std::mt19937 rng(6);
    for (int n = 1; n <= MaxTriDegree; ++n) {
        std::vector<Vec4> net = randomNet(n, rng);
        for (int level = 0; level <= 5; ++level) {
            TriBezier patch;
            setNets(patch, net, n);
            patch.evaluate(level);
            ASSERT_TRUE(patch.evaluated);
            ASSERT_EQ(patch.resolution, 1 << level);
            double worst = 0;
            forEachSample(level, [&](int, int, double u1, double u2, double u3, int p) {
                worst = std::max(worst, distance(patch.samplePoints[p], surfacePoint(net, n, u1, u2, u3)));
            });
            EXPECT_LE(worst, PointTolerance) << "degree " << n << " level " << level;
            patch.release();
        }
    }
}

template <class T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A smooth, regular net of degree n about `size` across near the origin: the
// jittered barycentric grid of a triangle with random heights, on the grid of
// exactTranslate.
std::vector<Vec4> regularNet(int n, std::mt19937& rng, double size)
{
    std::uniform_real_distribution<double> jitter(-0.1, 0.1), height(-0.3, 0.3);
    const double V[3][2] = {{size, 0}, {0.2 * size, 0.9 * size}, {0, 0}};
    std::vector<Vec4> net(triPointCount(n));
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            const int i = n - j - k;
            const double x = (i * V[0][0] + j * V[1][0] + k * V[2][0]) / n + size * jitter(rng) / n;
            const double y = (i * V[0][1] + j * V[1][1] + k * V[2][1]) / n + size * jitter(rng) / n;
            net[triIndex(k, j, n)] = Vec4{quantize(x), quantize(y), quantize(size * height(rng)), 1.0};
        }
    return net;
}

TEST(TriBezier, SamplesMatchTheReferenceFarFromTheOrigin)
{
    // Kinds 3 and 9 from degree 1 to 40 at levels 0 to 5 (and 8 up to degree
    // 9), square and thin (a thousand times narrower and flatter across),
    // from the origin out to 10^4 times the patch's size, against the
    // Bernstein-sum reference: points within 1e-12 of the size plus four
    // units in the last place of their distance from the origin, normals
    // within 1e-12 rad, K, H, k1 and k2 within 1e-9 of the local curvature
    // scale max(|k1|, |k2|, 1/size) (squared for K). Samples next to an edge
    // are as exact as the others.
    const double size = 1.5;
    const Point3 direction{0.6, -0.48, 0.64};
    std::mt19937 rng(31);
    for (int n : {1, 2, 3, 5, 9, 16, 25, MaxTriDegree})
        for (double aspect : {1.0, 1e3}) {
            std::vector<Vec4> near = regularNet(n, rng, size);
            for (Vec4& p : near)
                p = Vec4{p.x, quantize(p.y / aspect), quantize(p.z / aspect), 1};
            const bool withNormalPatch = n == 5;  // kind 9
            const std::vector<Vec4> normals = randomNet(3, rng);
            // The samples of lower levels are among those of level 5.
            std::vector<ReferenceSample> reference;
            forEachSample(5, [&](int, int, double u1, double u2, double, int) {
                reference.push_back(triangleReference(near, n, u1, u2));
            });
            for (double offset : {0.0, 10.0, 100.0, 1e3, 1e4}) {
                const Point3 o{quantize(offset * size * direction.x), quantize(offset * size * direction.y),
                               quantize(offset * size * direction.z)};
                const std::vector<Vec4> net = exactTranslate(near, o);
                for (int level : {0, 1, 2, 3, 4, 5, 8}) {
                    if (level == 8 && (n > 9 || (offset != 0 && offset != 1e4)))
                        continue;
                    SCOPED_TRACE(testing::Message() << "degree " << n << " aspect " << aspect << " offset " << offset
                                                    << " level " << level);
                    TriBezier patch;
                    setNets(patch, net, n);
                    if (withNormalPatch)
                        setNormalNet(patch, normals, 3);
                    patch.evaluate(level);
                    double point = 0, normal = 0, curvature = 0;
                    const int spread = level <= 5 ? 1 << (5 - level) : 0;
                    forEachSample(level, [&](int r, int c, double u1, double u2, double u3, int p) {
                        // Level 8: a scattered seventh of the samples.
                        if (level == 8 && (r * 5 + c * 3) % 7 != 0)
                            return;
                        const ReferenceSample ref = level <= 5 ? reference[triIndex(r * spread, c * spread, 32)]
                                                               : triangleReference(near, n, u1, u2);
                        const Point3 at = ref.point + o;
                        const double far = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
                        point = std::max(point,
                                         distance(patch.samplePoints[p], at) / (1e-12 * size + 4 * DBL_EPSILON * far));
                        Point3 m = ref.normal;
                        if (withNormalPatch) {
                            m = surfacePoint(normals, 3, u1, u2, u3);
                            double l = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
                            m = Point3{m.x / l, m.y / l, m.z / l};
                        }
                        normal = std::max(normal, distance(patch.sampleNormals[p], m) / 1e-12);
                        const CurvatureRecord& got = patch.sampleCurvatures[p];
                        const double scale =
                            std::max({std::fabs(ref.maxPrincipal), std::fabs(ref.minPrincipal), 1 / size});
                        curvature = std::max({curvature, std::fabs(got.gauss - ref.gauss) / (1e-9 * scale * scale),
                                              std::fabs(got.mean - ref.mean) / (1e-9 * scale),
                                              std::fabs(got.maxPrincipal - ref.maxPrincipal) / (1e-9 * scale),
                                              std::fabs(got.minPrincipal - ref.minPrincipal) / (1e-9 * scale)});
                    });
                    // In units of each tolerance.
                    EXPECT_LE(point, 1.0);
                    EXPECT_LE(normal, 1.0);
                    EXPECT_LE(curvature, 1.0);
                    patch.release();
                }
            }
        }
}

TEST(TriBezier, EverySampleIsTheSingleSampleFrameBitForBit)
{
    // Samples are evaluated in pairs on a fast path; each must equal the plain
    // one-sample path exactly: point, normal and all four curvature values, also
    // for weighted nets and points of weight 0.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    for (int n : {1, 2, 3, 4, 6, 10, MaxTriDegree})
        for (int variant = 0; variant < 3; ++variant) {
            std::vector<Vec4> net = randomNet(n, rng);
            if (variant >= 1)
                for (Vec4& q : net) {
                    double w = weight(rng);
                    q = Vec4{q.x * w, q.y * w, q.z * w, w};
                }
            if (variant == 2)
                net[net.size() / 2].w = 0;
            for (int level : {0, 1, 3, 4}) {
                TriBezier patch;
                setNets(patch, net, n);
                patch.evaluate(level);
                TriSampling sampling = prepareTriSampling(net.data(), n);
                forEachSample(level, [&](int r, int c, double t1, double t2, double t3, int p) {
                    Vec4 point, normal;
                    CurvatureRecord record;
                    triSampleFrame(sampling, t1, t2, t3, &point, &normal, &record);
                    SCOPED_TRACE(testing::Message() << "degree " << n << " variant " << variant << " level "
                                                    << level << " sample " << r << "," << c);
                    EXPECT_TRUE(sameBits(patch.samplePoints[p], samplePointOf(point)));
                    EXPECT_TRUE(sameBits(patch.sampleNormals[p], sampleNormalOf(normal)));
                    EXPECT_EQ(std::memcmp(&patch.sampleCurvatures[p], &record, sizeof record), 0);
                });
                releaseTriSampling(sampling);
                patch.release();
            }
        }
}

TEST(TriBezier, LevelZeroCornersAreTheCornerControlPoints)
{
    std::mt19937 rng(7);
    const int n = 5;
    std::vector<Vec4> net = randomNet(n, rng);
    TriBezier patch;
    setNets(patch, net, n);
    patch.evaluate(0);
    // Samples (0,0), (0,1), (1,0) are P(0,0,n), P(0,n,0), P(n,0,0): the last,
    // the n-th and the first point of the record.
    const Vec4* corner[3] = {&net[triPointCount(n) - 1], &net[n], &net[0]};
    // Up to the rounding of adding the patch's own origin back.
    for (int s = 0; s < 3; ++s) {
        EXPECT_NEAR(patch.samplePoints[s].x, corner[s]->x, 4 * DBL_EPSILON);
        EXPECT_NEAR(patch.samplePoints[s].y, corner[s]->y, 4 * DBL_EPSILON);
        EXPECT_NEAR(patch.samplePoints[s].z, corner[s]->z, 4 * DBL_EPSILON);
    }
    patch.release();
}

TEST(TriBezier, NormalsFollowDerivativeCrossProductEverywhere)
{
    std::mt19937 rng(8);
    for (int n : {1, 2, 3, 4, 6, 10, 20, 40}) {
        std::vector<Vec4> net = randomNet(n, rng);
        for (int level = 0; level <= 4; ++level) {
            TriBezier patch;
            setNets(patch, net, n);
            patch.evaluate(level);
            forEachSample(level, [&](int r, int c, double u1, double u2, double u3, int p) {
                Point3 expected = surfaceNormal(net, n, u1, u2, u3);
                EXPECT_LE(distance(patch.sampleNormals[p], expected), NormalTolerance)
                    << "degree " << n << " level " << level << " sample " << r << "," << c;
            });
            patch.release();
        }
    }
}

TEST(TriBezier, DegreeOneIsFlatWithOneNormalAndNoCurvature)
{
    std::vector<Vec4> net = {{0, 0, 0, 1}, {2, 0, 1, 1}, {0, 1, 0, 1}};
    TriBezier patch;
    setNets(patch, net, 1);
    patch.evaluate(3);
    // The plane's normal along (P(1,0,0) - P(0,0,1)) x (P(0,1,0) - P(0,0,1)).
    Point3 expected = surfaceNormal(net, 1, 0.3, 0.3, 0.4);
    forEachSample(3, [&](int, int, double, double, double, int p) {
        EXPECT_LE(distance(patch.sampleNormals[p], expected), 1e-15);
        EXPECT_EQ(patch.sampleCurvatures[p].gauss, 0.0);
        EXPECT_EQ(patch.sampleCurvatures[p].mean, 0.0);
    });
    patch.release();
}

// The paraboloid z = (x^2 + y^2)/2 over the triangle (V1, V2, V3) as an exact
// degree-2 patch: corner points on the surface, edge points with z = Va.Vb/2.
std::vector<Vec4> paraboloidNet(const double V[3][2])
{
    auto point = [&](int a, int b) {
        double x = (V[a][0] + V[b][0]) / 2, y = (V[a][1] + V[b][1]) / 2;
        return Vec4{x, y, (V[a][0] * V[b][0] + V[a][1] * V[b][1]) / 2, 1.0};
    };
    // Row k = 0: P(2,0,0), P(1,1,0), P(0,2,0); row 1: P(1,0,1), P(0,1,1); row 2: P(0,0,2).
    return {point(0, 0), point(0, 1), point(1, 1), point(0, 2), point(1, 2), point(2, 2)};
}

// The same surface as a net of degree n + 1: P'(i, j, k) = (i P(i - 1, j, k)
// + j P(i, j - 1, k) + k P(i, j, k - 1)) / (n + 1).
std::vector<Vec4> raiseDegree(const std::vector<Vec4>& net, int n)
{
    std::vector<Vec4> raised(triPointCount(n + 1), Vec4{0, 0, 0, 0});
    for (int k = 0; k <= n + 1; ++k)
        for (int j = 0; j <= n + 1 - k; ++j) {
            const int i = n + 1 - j - k;
            Vec4& q = raised[triIndex(k, j, n + 1)];
            auto add = [&](int weight, int jj, int kk) {
                const Vec4& p = net[triIndex(kk, jj, n)];
                q = Vec4{q.x + weight * p.x, q.y + weight * p.y, q.z + weight * p.z, q.w + weight * p.w};
            };
            if (i > 0)
                add(i, j, k);
            if (j > 0)
                add(j, j - 1, k);
            if (k > 0)
                add(k, j, k - 1);
            q = Vec4{q.x / (n + 1), q.y / (n + 1), q.z / (n + 1), q.w / (n + 1)};
        }
    return raised;
}

TEST(TriBezier, ParaboloidCurvaturesAreExact)
{
    // Also with the degree raised to 16 and 40: the samples next to the
    // domain's edges are as exact as the others.
    struct Case {
        const char* name;
        double V[3][2];  // domain corners for u1, u2, u3
        double meanSign;  // H against the normal along dS/du1 x dS/du2
    } cases[] = {
        // V3 -> V1 -> V2 counter-clockwise: normals up, the surface bends towards them, H < 0.
        {"normals up", {{1.5, -0.5}, {-0.2, 1.2}, {-0.7, -0.9}}, -1.0},
        {"normals down", {{-0.2, 1.2}, {1.5, -0.5}, {-0.7, -0.9}}, 1.0},
    };
    for (const Case& t : cases) {
        std::vector<Vec4> net = paraboloidNet(t.V);
        for (int n = 2; n <= MaxTriDegree; net = raiseDegree(net, n), ++n) {
            if (n != 2 && n != 16 && n != MaxTriDegree)
                continue;
            TriBezier patch;
            setNets(patch, net, n);
            patch.evaluate(5);
            double gauss = 0, mean = 0;
            forEachSample(5, [&](int r, int c, double, double, double, int p) {
                const Vec4 s = asPoint(patch.samplePoints[p]);
                double q = 1 + s.x * s.x + s.y * s.y;
                double K = 1 / (q * q);
                double H = t.meanSign * (1 + q) / (2 * std::pow(q, 1.5));
                const CurvatureRecord& got = patch.sampleCurvatures[p];
                gauss = std::max(gauss, std::fabs(got.gauss / K - 1));
                mean = std::max(mean, std::fabs(got.mean / H - 1));
                // Principal curvatures 1/q^(3/2) (meridian) and 1/q^(1/2) (parallel), signed like H.
                double a = t.meanSign / std::pow(q, 1.5), b = t.meanSign / std::sqrt(q);
                EXPECT_NEAR(got.maxPrincipal, std::max(a, b), 1e-9) << t.name << " sample " << r << "," << c;
                EXPECT_NEAR(got.minPrincipal, std::min(a, b), 1e-9) << t.name << " sample " << r << "," << c;
                EXPECT_LT(t.meanSign * patch.sampleNormals[p].z, 0.0) << t.name;
            });
            EXPECT_LE(gauss, 1e-11) << t.name << " degree " << n;
            EXPECT_LE(mean, 1e-11) << t.name << " degree " << n;
            patch.release();
        }
    }
}

// A polynomial in u1, u2: coefficient of u1^a u2^b at [a][b], degree <= 4.
using Polynomial = std::vector<std::vector<double>>;

// The degree-4 net of the patch (x, y, z)(u1, u2), moved by `offset`: the
// monomial u1^a u2^b = u1^a u2^b (u1 + u2 + u3)^(4 - a - b) has the Bernstein
// coefficient i!/(i - a)! j!/(j - b)! / (4!/(4 - a - b)!) at (i, j, k).
std::vector<Vec4> quarticNet(const Polynomial* xyz, Point3 offset)
{
    auto falling = [](int n, int k) {
        double f = 1;
        for (int q = 0; q < k; ++q)
            f *= n - q;
        return f;
    };
    const int n = 4;
    std::vector<Vec4> net(triPointCount(n));
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            const int i = n - j - k;
            double e[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c)
                for (int a = 0; a <= i; ++a)
                    for (int b = 0; b <= j && a + b <= n; ++b)
                        e[c] += xyz[c][a][b] * falling(i, a) * falling(j, b) / falling(n, a + b);
            net[triIndex(k, j, n)] = Vec4{e[0] + offset.x, e[1] + offset.y, e[2] + offset.z, 1};
        }
    return net;
}

TEST(TriBezier, CornerWithEdgesAlongOneLineTakesTheLimit)
{
    // The paraboloid z = (x^2 + y^2)/2 through x = u1 + u2, y = u1^2 - u2^2:
    // at the corner u3 = 1 both net edges point along x, and dS/du1 x dS/du2
    // vanishes; everywhere else the map is regular. Every sample, the corner
    // too, has the paraboloid's K = 1/q^2, H = (1 + q)/(2 q^(3/2)) (the normals
    // point down, away from the bend) and normal (x, y, -1)/sqrt(q), with
    // q = 1 + x^2 + y^2; far from the origin as well.
    Polynomial x(5, std::vector<double>(5, 0.0)), y = x, z = x;
    x[1][0] = x[0][1] = 1;
    y[2][0] = 1, y[0][2] = -1;
    z[2][0] = z[0][2] = 0.5, z[1][1] = 1, z[4][0] = z[0][4] = 0.5, z[2][2] = -1;
    const Polynomial xyz[3] = {x, y, z};
    for (Point3 offset : {Point3{0, 0, 0}, Point3{-7000, 4000, 1500}}) {
        const std::vector<Vec4> net = quarticNet(xyz, offset);
        {
            // Read at the exact parameter, as a click or the continuity pass
            // reads: the corner's values are the limits, a parameter near it
            // has its own, and neither touches the tracked range.
            TriBezier patch;
            setNets(patch, net, 4);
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
                EXPECT_LE(distance(c.normal, Point3{px / std::sqrt(q), 0, -1 / std::sqrt(q)}), 1e-9) << t;
            }
            EXPECT_EQ(rangeFresh, 1);
            patch.release();
        }
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE(testing::Message() << "offset " << offset.x << " level " << level);
            beginCurvatureRange();
            TriBezier patch;
            setNets(patch, net, 4);
            patch.evaluate(level);
            double gauss = 0, mean = 0, normal = 0;
            forEachSample(level, [&](int, int, double, double, double, int p) {
                const double px = patch.samplePoints[p].x - offset.x, py = patch.samplePoints[p].y - offset.y;
                const double q = 1 + px * px + py * py;
                const Point3 n{px / std::sqrt(q), py / std::sqrt(q), -1 / std::sqrt(q)};
                gauss = std::max(gauss, std::fabs(patch.sampleCurvatures[p].gauss - 1 / (q * q)));
                mean = std::max(mean, std::fabs(patch.sampleCurvatures[p].mean - (1 + q) / (2 * std::pow(q, 1.5))));
                normal = std::max(normal, distance(patch.sampleNormals[p], n));
            });
            EXPECT_LE(gauss, 1e-9);
            EXPECT_LE(mean, 1e-9);
            EXPECT_LE(normal, 1e-9);
            // The corner (0, 0) is the paraboloid's apex, where K reaches its maximum 1.
            EXPECT_NEAR(patch.sampleCurvatures[0].gauss, 1, 1e-9);
            EXPECT_NEAR(curvatureMax[GaussCurvature], 1, 1e-9);
            patch.release();
        }
    }
}

TEST(TriBezier, NormalPatchReplacesTheNormals)
{
    std::mt19937 rng(9);
    std::vector<Vec4> geometry = randomNet(3, rng);
    for (int m : {0, 1, 2, 5, MaxTriDegree}) {
        std::vector<Vec4> normals = randomNet(m, rng);
        TriBezier patch, plain;
        setNets(patch, geometry, 3);
        setNormalNet(patch, normals, m);
        setNets(plain, geometry, 3);
        patch.evaluate(3);
        plain.evaluate(3);
        forEachSample(3, [&](int r, int c, double u1, double u2, double u3, int p) {
            Point3 v = surfacePoint(normals, m, u1, u2, u3);
            double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            EXPECT_LE(distance(patch.sampleNormals[p], Point3{v.x / l, v.y / l, v.z / l}), NormalTolerance)
                << "normal degree " << m << " sample " << r << "," << c;
            // Points and curvatures stay those of the geometry.
            EXPECT_EQ(patch.samplePoints[p].x, plain.samplePoints[p].x);
            EXPECT_EQ(patch.sampleCurvatures[p].gauss, plain.sampleCurvatures[p].gauss);
        });
        patch.release();
        plain.release();
    }
}

TEST(TriBezier, DegreesBelowOneReadNothingOutsideTheirNets)
{
    // Degree 0 has one point, negative degrees none; the next record's text
    // must still be where the reader left the stream.
    struct Case {
        const char* body;
        bool withNormalPatch;
        int points;
        int normalPoints;
        bool evaluated;
    } cases[] = {
        {"0  4 5 6\n 77", false, 1, 0, false},
        {"-1\n 77", false, 0, 0, false},
        {"-5\n 77", false, 0, 0, false},
        {"1 -1  0 0 0  1 0 0  0 1 0\n 77", true, 3, 0, true},
        {"1 -5  0 0 0  1 0 0  0 1 0\n 77", true, 3, 0, true},
    };
    for (const Case& t : cases) {
        std::FILE* f = openText(t.body);
        TriBezier patch;
        patch.read(f, t.withNormalPatch);
        int next = 0;
        EXPECT_EQ(std::fscanf(f, "%d", &next), 1) << t.body;
        EXPECT_EQ(next, 77) << t.body;
        std::fclose(f);
        EXPECT_EQ(patch.pointCount, t.points) << t.body;
        EXPECT_EQ(patch.normalPointCount, t.normalPoints) << t.body;
        patch.evaluate(2);
        EXPECT_EQ(patch.evaluated, t.evaluated) << t.body;
        if (patch.evaluated) {
            // A normal patch without points keeps the geometric normals (here +z).
            forEachSample(2, [&](int, int, double, double, double, int p) {
                EXPECT_EQ(patch.sampleNormals[p].z, 1.0) << t.body;
            });
        }
        patch.flipNormal();  // unevaluated: no arrays to touch
        patch.release();
    }
}

TEST(TriBezier, NormalPatchAboveDegree40EndsTheProgramLikeTheGeometry)
{
    std::mt19937 rng(10);
    for (int m : {MaxTriDegree + 1, 1000}) {
        TriBezier patch;
        setNets(patch, randomNet(2, rng), 2);
        setNormalNet(patch, randomNet(m, rng), m);
        FatalCatcher catcher;
        testing::internal::CaptureStdout();
        int status = -1;
        try {
            patch.evaluate(2);
        } catch (const FatalStatus& fatal) {
            status = fatal.status;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Maximum degree 40 reached, please increase the number.\n");
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(patch.evaluated);
        patch.release();
    }
}

TEST(TriBezier, ProgramAcceptsDegree40AndEndsAtDegree41)
{
    std::mt19937 rng(11);
    std::string dir = makeTempDir();
    // The degree-41 patch comes first: the limit is checked at evaluation,
    // after the whole file (and the degree-1 patch after it) has been read.
    std::string over = "3 41\n" + netText(randomNet(41, rng)) + "3 1\n0 0 0\n1 0 0\n0 1 0\n";
    writeFile(dir, "over.ox", over);
    ProgramRun run = runOndrix({"over.ox"}, dir, LoadDoneMarker);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.stopped);
    EXPECT_NE(run.out.find("Load complete. Total number of patches: 2,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nMaximum degree 40 reached, please increase the number.\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(LoadDoneMarker), std::string::npos) << run.out;

    writeFile(dir, "limit.ox", "3 40\n" + netText(randomNet(40, rng)));
    run = runOndrix({"limit.ox"}, dir, LoadDoneMarker);
    EXPECT_NE(run.out.find(LoadDoneMarker), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Maximum degree"), std::string::npos) << run.out;
}

TEST(TriBezier, FlipNormalNegatesAndTwoFlipsRestore)
{
    std::mt19937 rng(12);
    TriBezier patch;
    setNets(patch, randomNet(4, rng), 4);
    patch.flipNormal();  // before evaluate: nothing to flip, flag unchanged
    EXPECT_EQ(patch.normalFlipped, 0);
    patch.evaluate(2);
    std::vector<SampleNormal> before(patch.sampleNormals, patch.sampleNormals + TriBezier::sampleCount(4));
    patch.flipNormal();
    EXPECT_EQ(patch.normalFlipped, 1);
    for (size_t p = 0; p < before.size(); ++p) {
        EXPECT_EQ(patch.sampleNormals[p].x, -before[p].x);
        EXPECT_EQ(patch.sampleNormals[p].z, -before[p].z);
    }
    patch.flipNormal();
    EXPECT_EQ(patch.normalFlipped, 0);
    for (size_t p = 0; p < before.size(); ++p) {
        EXPECT_EQ(patch.sampleNormals[p].x, before[p].x);
        EXPECT_EQ(patch.sampleNormals[p].y, before[p].y);
        EXPECT_EQ(patch.sampleNormals[p].z, before[p].z);
    }
    patch.release();
}

TEST(TriBezier, SampleCountsDoNotWrap)
{
    EXPECT_EQ(TriBezier::sampleCount(1), 3u);
    EXPECT_EQ(TriBezier::sampleCount(1 << 15), size_t(32769) * 32770 / 2);
    EXPECT_EQ(triPointCount(40), TriWorkingNetSize);
    EXPECT_EQ(triPointCount(-1), 0);
    EXPECT_EQ(triPointCount(-7), 0);
    FatalCatcher catcher;
    int status = -1;
    testing::internal::CaptureStdout();
    try {
        triPointCount(100000);  // 5e9 points: more than the int fields can count
    } catch (const FatalStatus& fatal) {
        status = fatal.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "not enough memory\n");
    EXPECT_EQ(status, 1);
}

// The surface of the example scenes: z = f(x, y) with its derivatives.
struct ExampleSurface {
    static double f(double x, double y) { return 0.15 * (x * x + y * y) + 0.04 * x * x * x - 0.03 * x * y * y; }
    static double fx(double x, double y) { return 0.3 * x + 0.12 * x * x - 0.03 * y * y; }
    static double fy(double x, double y) { return 0.3 * y - 0.06 * x * y; }
    static double gauss(double x, double y)
    {
        double fxx = 0.3 + 0.24 * x, fyy = 0.3 - 0.06 * x, fxy = -0.06 * y;
        double q = 1 + fx(x, y) * fx(x, y) + fy(x, y) * fy(x, y);
        return (fxx * fyy - fxy * fxy) / (q * q);
    }
};

// Reads the Bezier records of an example scene (group lines skipped).
// The example NAME as the loader reads it, every group at `level`.
std::vector<TriBezier*> loadExamplePatches(const char* name, int level, std::string* out = nullptr)
{
    std::string printed = loadExample(name, level);
    if (out)
        *out = printed;
    std::vector<TriBezier*> loaded;
    for (int i = 1; i <= patchCount; ++i)
        loaded.push_back(static_cast<TriBezier*>(::patches[i].object));
    return loaded;
}

TEST(TriBezierExamples, NetworkHasOneFlawedPatchThatMeetsItsNeighbours)
{
    std::vector<TriBezier*> patches = loadExamplePatches("tri_network.ox", 4);
    ASSERT_EQ(patches.size(), 32u);
    int flawed = 0;
    for (TriBezier* patch : patches) {
        ASSERT_GE(patch->degree, 3);
        double inside = 0, edge = 0, curvatureError = 0;
        forEachSample(4, [&](int r, int c, double, double, double, int p) {
            const Vec4 s = asPoint(patch->samplePoints[p]);
            double off = std::fabs(s.z - ExampleSurface::f(s.x, s.y));
            bool onEdge = r == 0 || c == 0 || r + c == 16;
            (onEdge ? edge : inside) = std::max(onEdge ? edge : inside, off);
            curvatureError =
                std::max(curvatureError, std::fabs(patch->sampleCurvatures[p].gauss - ExampleSurface::gauss(s.x, s.y)));
        });
        EXPECT_LE(edge, 1e-12);  // neighbours still meet the exact boundary curves
        if (inside > 1e-3) {
            ++flawed;
            EXPECT_GT(curvatureError, 0.05);  // the spot on the Gaussian curvature map
        } else {
            EXPECT_LE(inside, 1e-12);
            EXPECT_LE(curvatureError, 1e-9);
        }
    }
    EXPECT_EQ(flawed, 1);
}

TEST(TriBezierExamples, NormalPatchExampleHoldsTheExactNormals)
{
    std::vector<TriBezier*> patches = loadExamplePatches("tri_normal_patch.ox", 4);
    ASSERT_EQ(patches.size(), 1u);
    TriBezier* patch = patches[0];
    ASSERT_TRUE(patch->hasNormalPatch);
    ASSERT_GE(patch->degree, 3);
    forEachSample(4, [&](int, int, double, double, double, int p) {
        const Vec4 s = asPoint(patch->samplePoints[p]);
        EXPECT_NEAR(s.z, ExampleSurface::f(s.x, s.y), 1e-12);
        Point3 n{-ExampleSurface::fx(s.x, s.y), -ExampleSurface::fy(s.x, s.y), 1.0};
        double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        EXPECT_LE(distance(patch->sampleNormals[p], Point3{n.x / l, n.y / l, n.z / l}), 1e-12);
    });
}

// Drawing, in a real OpenGL context: the patch lies in the plane z = 0 over
// [0, 1]^2 of an orthographic view of Size x Size pixels, seen from +z.
struct Canvas : GlCanvas {
    static constexpr int Size = 64;
    Canvas() : GlCanvas(Size, Size, 0, 1, 0, 1) {}
};

// A flat degree-2 patch over the triangle (0.9, 0.1), (0.1, 0.9), (0.1, 0.1)
// for u1, u2, u3: counter-clockwise seen from +z, normals towards the viewer.
std::vector<Vec4> flatNet(int n)
{
    const double V[3][2] = {{0.9, 0.1}, {0.1, 0.9}, {0.1, 0.1}};
    std::vector<Vec4> net(triPointCount(n));
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            int i = n - j - k;
            net[triIndex(k, j, n)] = Vec4{(i * V[0][0] + j * V[1][0] + k * V[2][0]) / n,
                                          (i * V[0][1] + j * V[1][1] + k * V[2][1]) / n, 0.0, 1.0};
        }
    return net;
}

// Signed distance of (x, y) inside the triangle of flatNet (positive inside).
double insideDistance(double x, double y) { return std::min({x - 0.1, y - 0.1, (1.0 - x - y) / std::sqrt(2.0)}); }

TEST(TriBezierDrawing, SurfaceCoversTheTriangleAndWindsWithTheNormals)
{
    Canvas canvas;
    TriBezier patch;
    setNets(patch, flatNet(2), 2);
    patch.evaluate(3);
    ASSERT_EQ(patch.sampleNormals[0].z, 1.0);
    const Vec4 lightPoint{0, 0, 1, 1}, lightDirection{1, 0, 0, 0};
    struct Case {
        const char* name;
        int flips;
        void (*draw)(TriBezier&, const Vec4*, const Vec4*);
        bool shown;  // front-facing when seen from +z (the curvature map is drawn without culling)
    } cases[] = {
        {"surface", 0, [](TriBezier& t, const Vec4*, const Vec4*) { t.drawSurface(true); }, true},
        {"flat surface", 0, [](TriBezier& t, const Vec4*, const Vec4*) { t.drawSurface(false); }, true},
        {"lines", 0, [](TriBezier& t, const Vec4* q, const Vec4* d) { t.drawLines(q, d, 0.1, 0); }, true},
        {"curvature", 0, [](TriBezier& t, const Vec4*, const Vec4*) { t.drawCurvature(0); }, true},
        {"flipped surface", 1, [](TriBezier& t, const Vec4*, const Vec4*) { t.drawSurface(true); }, false},
        {"flipped lines", 1, [](TriBezier& t, const Vec4* q, const Vec4* d) { t.drawLines(q, d, 0.1, 1); }, false},
        {"flipped curvature", 1, [](TriBezier& t, const Vec4*, const Vec4*) { t.drawCurvature(1); }, true},
        {"twice flipped surface", 2, [](TriBezier& t, const Vec4*, const Vec4*) { t.drawSurface(true); }, true},
    };
    for (const Case& t : cases) {
        for (int f = 0; f < t.flips; ++f)
            patch.flipNormal();
        // The curvature map is unlit, and its strips keep one winding whatever the normals.
        canvas.begin(std::strstr(t.name, "curvature") == nullptr);
        t.draw(patch, &lightPoint, &lightDirection);
        canvas.finish();
        for (int f = 0; f < t.flips; ++f)
            patch.flipNormal();
        // Every pixel well inside is drawn (no band or strip left out), none well outside.
        int missing = 0, stray = 0;
        for (int py = 0; py < Canvas::Size; ++py)
            for (int px = 0; px < Canvas::Size; ++px) {
                double x = (px + 0.5) / Canvas::Size, y = (py + 0.5) / Canvas::Size;
                double d = insideDistance(x, y);
                bool lit = canvas.level(x, y) > 0;
                if (d > 1.5 / Canvas::Size && lit != t.shown)
                    ++missing;
                if (d < -1.5 / Canvas::Size && lit)
                    ++stray;
            }
        EXPECT_EQ(missing, 0) << t.name;
        EXPECT_EQ(stray, 0) << t.name;
    }
    patch.release();
}

TEST(TriBezierDrawing, MeshDrawsEveryEdgeOfTheNet)
{
    Canvas canvas;
    const int n = 3;
    std::vector<Vec4> net = flatNet(n);
    TriBezier patch;
    setNets(patch, net, n);  // drawn without evaluate: the net is there after read
    canvas.begin(false);
    glPointSize(1);
    glLineWidth(1);
    patch.drawMesh();
    canvas.finish();
    auto lit = [&](const Vec4& a, const Vec4& b, double wa) {
        return canvas.levelNear(wa * a.x + (1 - wa) * b.x, wa * a.y + (1 - wa) * b.y) > 0;
    };
    for (const Vec4& p : net)
        EXPECT_TRUE(lit(p, p, 1)) << "point " << p.x << "," << p.y;
    // Every edge of the net is a side of one net triangle (k, j), (k, j + 1), (k + 1, j).
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n - k; ++j) {
            const Vec4 &p = net[triIndex(k, j, n)], &q = net[triIndex(k, j + 1, n)], &r = net[triIndex(k + 1, j, n)];
            EXPECT_TRUE(lit(p, q, 0.5)) << "row edge at " << k << "," << j;
            EXPECT_TRUE(lit(p, r, 0.5)) << "column edge at " << k << "," << j;
            EXPECT_TRUE(lit(q, r, 0.5)) << "diagonal edge at " << k << "," << j;
        }
    // The centre of a net triangle stays empty.
    const Vec4 &a = net[triIndex(0, 0, n)], &b = net[triIndex(0, 1, n)], &c = net[triIndex(1, 0, n)];
    EXPECT_EQ(canvas.level((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3), 0);
    patch.release();
}

// Pixels where two grabs of the same size differ.
TEST(TriBezierDrawing, NeedlesRunAlongTheNormalsByTheirCurvature)
{
    Canvas canvas;
    const int n = 2;
    TriBezier patch;
    setNets(patch, flatNet(n), n);
    patch.evaluate(1);  // six samples, normals +z
    const int samples = 6;
    for (int p = 0; p < samples; ++p)
        patch.sampleCurvatures[p].gauss = 0.1 * (p + 1);
    patch.sampleCurvatures[4].gauss = std::nan("");
    canvas.begin(false);
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    patch.drawNeedles(GaussCurvature, 1.0);
    int used = glRenderMode(GL_RENDER);
    // Each line: a token and two vertices of three values; window z falls as the
    // needle rises, by half its length in this view of z in [-1, 1].
    std::vector<double> lengths;
    for (int i = 0; i + 7 <= used && buffer[i] != 0; i += 7) {
        EXPECT_TRUE(buffer[i] == GL_LINE_TOKEN || buffer[i] == GL_LINE_RESET_TOKEN);
        lengths.push_back(2 * (buffer[i + 3] - buffer[i + 6]));
    }
    const std::vector<double> expected = {0.1, 0.2, 0.3, 0.4, 0.6};  // sample 4 has none
    ASSERT_EQ(lengths.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(lengths[k], expected[k], 1e-5) << k;
    patch.release();
}

int changedPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// The example network in the real window: its surface, its net, its curvature map.
TEST(TriBezierWindow, ExampleShowsSurfaceNetAndCurvatureMap)
{
    WindowFixture w;
    w.openScene(readFile(std::string(ONDRIX_EXAMPLES_DIR) + "/tri_network.ox"), "tri_network.ox");
    QImage surface = w.grab();
    const QRgb background = surface.pixel(2, 2);
    const int width = surface.width(), height = surface.height();
    EXPECT_NE(surface.pixel(width / 2, height / 2), background);
    int covered = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            covered += surface.pixel(x, y) != background;
    EXPECT_GT(covered, width * height / 8);  // the square of 32 patches, not a sliver

    w.action("actionMesh")->trigger();
    QImage mesh = w.grab();
    EXPECT_GT(changedPixels(surface, mesh), 300);  // the lines of the control nets
    w.action("actionMesh")->trigger();
    EXPECT_EQ(changedPixels(surface, w.grab()), 0);

    // The curvature map: the raised centre point of one patch stands out from
    // the smooth rest by colour.
    w.action("actionCurva")->trigger();
    QImage curvature = w.grab();
    int spot = 0, rest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            QColor c(curvature.pixel(x, y));
            if (c.green() > c.red() + 60 && c.green() > c.blue() + 60)
                ++spot;
            else if (c.red() > c.green() + 60 && c.red() > c.blue() + 60)
                ++rest;
        }
    EXPECT_GT(spot, 200);
    EXPECT_LT(spot, covered / 16);  // one patch of 32
    EXPECT_GT(rest, covered / 2);
}

}  // namespace
