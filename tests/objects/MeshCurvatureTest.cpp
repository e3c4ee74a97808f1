#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "objects/Polygon/MeshCurvature.h"
#include "objects/Polygon/PolygonMesh.h"
#include "tests/support/TestSupport.h"

namespace {

struct Point3 {
    double x, y, z;
};

// A mesh as plain tables, read through the scene-file reader.
struct MeshTables {
    std::vector<Point3> points;
    std::vector<std::vector<int>> faces;
};

std::unique_ptr<PolygonMesh> readTables(const MeshTables& t)
{
    std::ostringstream s;
    s.precision(17);
    s << t.points.size() << " " << t.faces.size() << "\n";
    for (const Point3& p : t.points)
        s << p.x << " " << p.y << " " << p.z << "\n";
    for (const std::vector<int>& f : t.faces) {
        s << f.size();
        for (int c : f)
            s << " " << c;
        s << "\n";
    }
    std::FILE* file = openText(s.str());
    auto mesh = std::make_unique<PolygonMesh>();
    testing::internal::CaptureStdout();
    mesh->read(file);
    mesh->computeCurvatures();
    capturedStdout();
    std::fclose(file);
    return mesh;
}

// The surface at parameter (u, v) in [0, 1]^2, with its exact K, H (for the
// normal of the counter-clockwise triangles below) and larger principal direction.
struct SurfacePoint {
    Point3 p;
    double K, H, k1;
};
using Surface = std::function<SurfacePoint(double u, double v)>;

// A grid of nu x nv vertices over the parameter square, two counter-clockwise
// triangles a cell; `wrapU` closes it in u, `poles` adds a vertex at v = 0 and
// v = 1 and leaves those rows out (a sphere). `jitter` moves every vertex off
// the border by up to that fraction of a cell in each parameter, at random, so
// that no one-ring is symmetric.
MeshTables gridOf(const Surface& s, int nu, int nv, bool wrapU, bool wrapV, bool poles, std::vector<SurfacePoint>* exact,
                  double jitter = 0)
{
    MeshTables t;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> shift(-jitter, jitter);
    const int cu = wrapU ? nu : nu - 1, cv = wrapV ? nv : nv - 1;
    auto index = [&](int i, int j) { return (j % nv) * nu + (i % nu); };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            double u = wrapU ? double(i) / nu : double(i) / (nu - 1);
            double v = poles ? (j + 1.0) / (nv + 1.0) : (wrapV ? double(j) / nv : double(j) / (nv - 1));
            const bool border = (!wrapU && (i == 0 || i == nu - 1)) || (!wrapV && !poles && (j == 0 || j == nv - 1));
            if (jitter > 0 && !border) {
                u += shift(random) / nu;
                v += shift(random) / (poles ? nv + 1 : nv);
            }
            exact->push_back(s(u, v));
            t.points.push_back(exact->back().p);
        }
    for (int j = 0; j < cv; ++j)
        for (int i = 0; i < cu; ++i) {
            const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
            t.faces.push_back({a, b, c});
            t.faces.push_back({a, c, d});
        }
    if (poles) {
        const int south = int(t.points.size()), north = south + 1;
        exact->push_back(s(0, 0));
        t.points.push_back(exact->back().p);
        exact->push_back(s(0, 1));
        t.points.push_back(exact->back().p);
        for (int i = 0; i < nu; ++i) {
            t.faces.push_back({south, index(i + 1, 0), index(i, 0)});
            t.faces.push_back({north, index(i, nv - 1), index(i + 1, nv - 1)});
        }
    }
    return t;
}

constexpr double Pi = 3.14159265358979323846;

// Sphere of radius 3, normals outwards: K = 1/9, H = -1/3.
SurfacePoint spherePoint(double u, double v)
{
    const double r = 3, theta = 2 * Pi * u, phi = Pi * (v - 0.5);
    return {{r * std::cos(phi) * std::cos(theta), r * std::cos(phi) * std::sin(theta), r * std::sin(phi)},
            1 / (r * r), -1 / r, -1 / r};
}

// Torus of radii 4 and 1.5, normals outwards.
SurfacePoint torusPoint(double u, double v)
{
    const double R = 4, r = 1.5, theta = 2 * Pi * u, phi = 2 * Pi * v;
    const double rho = R + r * std::cos(phi);
    const double kTube = -1 / r, kRing = -std::cos(phi) / rho;
    return {{rho * std::cos(theta), rho * std::sin(theta), r * std::sin(phi)}, kTube * kRing,
            (kTube + kRing) / 2, std::max(kTube, kRing)};
}

// The paraboloid z = (x^2 + y^2) / 2 over [-1, 1]^2, normals upwards.
SurfacePoint paraboloidPoint(double u, double v)
{
    const double x = 2 * u - 1, y = 2 * v - 1, q = 1 + x * x + y * y;
    const double K = 1 / (q * q), H = (2 + x * x + y * y) / (2 * std::pow(q, 1.5));
    return {{x, y, (x * x + y * y) / 2}, K, H, H + std::sqrt(std::max(H * H - K, 0.0))};
}

struct FitCase {
    const char* name;
    Surface surface;
    int nu10k, nv10k, nu100k, nv100k;
    bool wrapU, wrapV, poles;
};

// The largest errors of K and H over the interior vertices, relative to the
// local curvature scale (the larger principal magnitude, squared for K), so
// that the torus's zero Gaussian curvature is measured on the same footing.
struct FitError {
    double K = 0, H = 0, k1 = 0;
    int vertices = 0;
};

FitError fitError(const FitCase& c, int nu, int nv, double jitter = 0)
{
    std::vector<SurfacePoint> exact;
    const MeshTables t = gridOf(c.surface, nu, nv, c.wrapU, c.wrapV, c.poles, &exact, jitter);
    const auto mesh = readTables(t);
    FitError e;
    e.vertices = mesh->vertexCount;
    for (int i = 0; i < mesh->vertexCount; ++i) {
        if (mesh->vertices[i].boundary)
            continue;
        const SurfacePoint& x = exact[size_t(i)];
        const CurvatureRecord& r = mesh->vertexCurvatures[i];
        const double scale = std::fabs(x.H) + std::sqrt(std::max(x.H * x.H - x.K, 0.0));
        e.K = std::max(e.K, std::fabs(r.gauss - x.K) / (scale * scale));
        e.H = std::max(e.H, std::fabs(r.mean - x.H) / scale);
        e.k1 = std::max(e.k1, std::fabs(r.maxPrincipal - x.k1) / scale);
    }
    return e;
}

const FitCase fitCases[] = {
    {"sphere r = 3", spherePoint, 140, 71, 448, 223, true, false, true},
    {"torus R = 4, r = 1.5", torusPoint, 125, 80, 400, 250, true, true, false},
    {"paraboloid", paraboloidPoint, 100, 100, 317, 317, false, false, false},
};

TEST(MeshCurvatureTest, InteriorVerticesMatchTheExactValuesWithinTwoPercentAt100kVertices)
{
    for (const FitCase& c : fitCases) {
        SCOPED_TRACE(c.name);
        const FitError small = fitError(c, c.nu10k, c.nv10k);
        const FitError large = fitError(c, c.nu100k, c.nv100k);
        std::printf("%s: %d vertices: K %.3g %%, H %.3g %%, k1 %.3g %%; %d vertices: K %.3g %%, H %.3g %%, k1 %.3g %%\n",
                    c.name, small.vertices, 100 * small.K, 100 * small.H, 100 * small.k1, large.vertices,
                    100 * large.K, 100 * large.H, 100 * large.k1);
        EXPECT_LT(large.K, 0.02);
        EXPECT_LT(large.H, 0.02);
        EXPECT_LT(large.k1, 0.02);
        // Refining the mesh brings the estimate closer.
        EXPECT_LT(large.K, small.K);
        EXPECT_LT(large.H, small.H);
    }
}

TEST(MeshCurvatureTest, IrregularMeshesStayWithinAFewPercentAt100kVertices)
{
    // Vertices moved by up to a third of a cell: rings without symmetry, where
    // the fit's error is of the order of the edge length.
    for (const FitCase& c : fitCases) {
        SCOPED_TRACE(c.name);
        const FitError small = fitError(c, c.nu10k, c.nv10k, 0.33);
        const FitError large = fitError(c, c.nu100k, c.nv100k, 0.33);
        std::printf("%s, irregular: %d vertices: K %.3g %%, H %.3g %%; %d vertices: K %.3g %%, H %.3g %%\n", c.name,
                    small.vertices, 100 * small.K, 100 * small.H, large.vertices, 100 * large.K, 100 * large.H);
        EXPECT_LT(large.K, 0.025);
        EXPECT_LT(large.H, 0.025);
    }
}

TEST(MeshCurvatureTest, TheLargerPrincipalDirectionOfATorusRunsAroundItsAxisOnTheOutside)
{
    std::vector<SurfacePoint> exact;
    const int nu = 200, nv = 100;
    const auto mesh = readTables(gridOf(torusPoint, nu, nv, true, true, false, &exact));
    // Outside (|phi| < 60 degrees) the ring's curvature -cos(phi)/rho is the
    // larger one; its direction is the ring's tangent (-sin, cos, 0).
    for (int j = 0; j < nv; ++j) {
        const double phi = 2 * Pi * j / nv;
        if (std::cos(phi) < 0.5)
            continue;
        for (int i = 0; i < nu; i += 37) {
            const double theta = 2 * Pi * i / nu;
            const float* d = mesh->maxDirections + 3 * size_t(j * nu + i);
            EXPECT_GT(std::fabs(-std::sin(theta) * d[0] + std::cos(theta) * d[1]), 0.999) << i << " " << j;
        }
    }
}

TEST(MeshCurvatureTest, BoundaryAndDegenerateVerticesGetAValueFromTheirNeighboursOrNone)
{
    // Boundary vertices of the paraboloid: from their one-sided two-ring, near the exact values.
    std::vector<SurfacePoint> exact;
    const auto paraboloid = readTables(gridOf(paraboloidPoint, 60, 60, false, false, false, &exact));
    double worst = 0;
    for (int i = 0; i < paraboloid->vertexCount; ++i) {
        if (!paraboloid->vertices[i].boundary)
            continue;
        const CurvatureRecord& r = paraboloid->vertexCurvatures[i];
        ASSERT_TRUE(std::isfinite(r.gauss) && std::isfinite(r.mean)) << i;
        worst = std::max(worst, std::fabs(r.mean - exact[size_t(i)].H) / exact[size_t(i)].H);
    }
    EXPECT_LT(worst, 0.1);

    // A lone triangle has too few points for any fit; a bow tie's shared vertex
    // keeps its normal and fits the quadratic terms to its four neighbours (a
    // plane: 0); a vertex of no face has no value.
    MeshTables odd;
    odd.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},                          // lone triangle
                  {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {4, 0, 0}, {5, -1, 0},  // bow tie around vertex 3
                  {9, 9, 9}};
    odd.faces = {{0, 1, 2}, {3, 4, 5}, {3, 6, 7}};
    const auto mesh = readTables(odd);
    for (int i : {0, 1, 2, 8})
        EXPECT_TRUE(std::isnan(mesh->vertexCurvatures[i].gauss) && std::isnan(mesh->vertexCurvatures[i].mean))
            << i;
    EXPECT_EQ(mesh->vertexCurvatures[3].gauss, 0.0);
    EXPECT_EQ(mesh->vertexCurvatures[3].mean, 0.0);
}

TEST(MeshCurvatureTest, ANoisyMeshGetsAFiniteValueAtEveryVertex)
{
    std::vector<SurfacePoint> exact;
    MeshTables t = gridOf(spherePoint, 80, 40, true, false, true, &exact);
    // Noise of a third of an edge in every direction.
    std::mt19937 random(32);
    std::uniform_real_distribution<double> noise(-0.04, 0.04);
    for (Point3& p : t.points)
        p = Point3{p.x + noise(random), p.y + noise(random), p.z + noise(random)};
    const auto mesh = readTables(t);
    for (int i = 0; i < mesh->vertexCount; ++i) {
        const CurvatureRecord& r = mesh->vertexCurvatures[i];
        ASSERT_TRUE(std::isfinite(r.gauss) && std::isfinite(r.mean) && std::isfinite(r.maxPrincipal) &&
                    std::isfinite(r.minPrincipal))
            << i;
        const float* d = mesh->maxDirections + 3 * size_t(i);
        ASSERT_NEAR(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2], 1.0, 1e-5) << i;
    }
}

TEST(MeshCurvatureTest, EstimatesAreTheSameOnOneThreadAndOnMany)
{
    std::vector<SurfacePoint> exact;
    const auto mesh = readTables(gridOf(torusPoint, 150, 80, true, true, false, &exact));
    std::vector<CurvatureRecord> one(size_t(mesh->vertexCount));
    std::vector<float> directions(3 * size_t(mesh->vertexCount));
    estimateVertexCurvatures(*mesh, one.data(), directions.data(), 1);
    for (int i = 0; i < mesh->vertexCount; ++i) {
        ASSERT_EQ(one[size_t(i)].gauss, mesh->vertexCurvatures[i].gauss);
        ASSERT_EQ(one[size_t(i)].mean, mesh->vertexCurvatures[i].mean);
    }
}

}  // namespace
