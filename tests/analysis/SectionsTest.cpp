#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Continuity.h"
#include "analysis/Sections.h"
#include "app/SceneOpen.h"
#include "base/Allocation.h"
#include "examples/generators/CadModels.h"
#include "objects/QuadBezier.h"
#include "objects/TrimRegion.h"
#include "scene/SceneStore.h"
#include "tests/support/BezierReference.h"
#include "tests/support/TestSupport.h"

// Sections of surfaces whose plane curves are known exactly: circles of a
// cylinder, a sphere and a torus, the parabola of a paraboloid, and pairs of
// bicubic patches whose curvature jumps (or not) at their shared boundary.

namespace {

// (x, y) of a homogeneous net turned about the z axis by k quarter turns.
std::vector<Vec4> quarterTurns(std::vector<Vec4> net, int k)
{
    for (Vec4& p : net)
        for (int turn = 0; turn < (k & 3); ++turn) {
            const double x = p.x;
            p.x = -p.y;
            p.y = x;
        }
    return net;
}

std::vector<Vec4> moved(std::vector<Vec4> net, Point3 by)
{
    for (Vec4& p : net) {
        p.x += p.w * by.x;
        p.y += p.w * by.y;
        p.z += p.w * by.z;
    }
    return net;
}

SectionPlane planeOf(double nx, double ny, double nz, double offset)
{
    const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    return SectionPlane{Vec4{nx / l, ny / l, nz / l, 0}, offset};
}

SectionResult sectionOfScene(const std::string& scene, int level, const SectionPlane& plane, double* size,
                             int density = 1)
{
    resetSceneStore();
    loadSceneText(scene, level);
    *size = sectionModelSize(patches, patchCount);
    return computeSection(patches, patchCount, plane, *size, density);
}

size_t pointCount(const SectionResult& r)
{
    size_t n = 0;
    for (const SectionPolyline& l : r.polylines)
        n += l.points.size();
    return n;
}

// Every point on the plane within the section's tolerance, on the shape
// (`offShape` gives its distance from it), and its curvature's magnitude
// that of `curvature` there.
void expectOnPlaneAndShape(const SectionResult& r, const SectionPlane& plane, double size,
                           const std::function<double(const Vec4&)>& offShape,
                           const std::function<double(const Vec4&)>& curvature, double curvatureTolerance)
{
    ASSERT_GT(pointCount(r), 0u);
    for (const SectionPolyline& l : r.polylines)
        for (const SectionPoint& p : l.points) {
            const double d = plane.normal.x * p.point.x + plane.normal.y * p.point.y + plane.normal.z * p.point.z -
                             plane.offset;
            EXPECT_LE(std::fabs(d), SectionPlaneTolerance * size) << p.point.x << " " << p.point.y << " " << p.point.z;
            EXPECT_LE(std::fabs(offShape(p.point)), 1e-12 * size);
            ASSERT_TRUE(std::isfinite(p.curvature)) << p.point.x << " " << p.point.y << " " << p.point.z;
            EXPECT_NEAR(std::fabs(p.curvature), curvature(p.point), curvatureTolerance)
                << p.point.x << " " << p.point.y << " " << p.point.z;
            // Unit tangent in the plane, and the comb's direction across it.
            EXPECT_NEAR(std::hypot(std::hypot(p.tangent.x, p.tangent.y), p.tangent.z), 1, 1e-12);
            EXPECT_NEAR(p.tangent.x * plane.normal.x + p.tangent.y * plane.normal.y + p.tangent.z * plane.normal.z, 0,
                        1e-12);
        }
}

double radiusAbout(const Vec4& p, double cx, double cy) { return std::hypot(p.x - cx, p.y - cy); }

std::string fullCylinder(double r, Point3 at)
{
    std::string scene;
    for (int k = 0; k < 4; ++k)
        scene += quadRecord(1, 2, moved(quarterTurns(cylinder(r), k), at), true);
    return scene;
}

// The torus of radii R (to the tube's middle) and a about the z axis: four
// quarters of the tube's circle, each turned through four quarter turns.
std::string torus(double R, double a)
{
    std::string scene;
    for (int q = 0; q < 4; ++q) {
        std::vector<Point3> profile;
        for (int i = 0; i < 3; ++i) {
            double x = QuarterCircle[i][0], y = QuarterCircle[i][1];
            for (int turn = 0; turn < q; ++turn) {
                const double t = x;
                x = -y;
                y = t;
            }
            profile.push_back(Point3{R + a * x, a * y, QuarterCircle[i][2]});
        }
        for (int k = 0; k < 4; ++k)
            scene += quadRecord(2, 2, quarterTurns(revolution(profile), k), true);
    }
    return scene;
}

// A bicubic z = c0 + c1 x + c2 x^2 + c3 x^3 over [x0, x1] x [y0, y1], from the
// blossom of the cubic (x along u, y along v).
std::string cubicPatch(const double c[4], double x0, double x1, double y0, double y1)
{
    std::vector<Vec4> net;
    for (int i = 0; i <= 3; ++i) {
        double t[3];
        for (int k = 0; k < 3; ++k)
            t[k] = k < i ? x1 : x0;
        const double mean = (t[0] + t[1] + t[2]) / 3, pairs = (t[0] * t[1] + t[0] * t[2] + t[1] * t[2]) / 3;
        const double z = c[0] + c[1] * mean + c[2] * pairs + c[3] * t[0] * t[1] * t[2];
        for (int j = 0; j <= 3; ++j)
            net.push_back(Vec4{mean, y0 + (y1 - y0) * j / 3, z, 1});
    }
    return quadRecord(3, 3, net, false);
}

std::string point(double x, double y, double z)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g\n", x, y, z);
    return text;
}

// z = (x^2 + y^2)/2 over the triangle (V1, V2, V3) as a quadratic triangular
// patch, from the blossom of the quadratic.
std::string paraboloidTriangle(Point3 V1, Point3 V2, Point3 V3)
{
    const Point3 V[3] = {V1, V2, V3};
    std::string text = "3 2\n";
    for (int k = 0; k <= 2; ++k)
        for (int j = 0; j <= 2 - k; ++j) {
            const int i = 2 - j - k;
            int index[2], n = 0;
            for (int c = 0; c < i; ++c)
                index[n++] = 0;
            for (int c = 0; c < j; ++c)
                index[n++] = 1;
            for (int c = 0; c < k; ++c)
                index[n++] = 2;
            const Point3 &p = V[index[0]], &q = V[index[1]];
            text += point((p.x + q.x) / 2, (p.y + q.y) / 2, (p.x * q.x + p.y * q.y) / 2);
        }
    return text;
}

}  // namespace

TEST(Sections, CylinderCutAcrossItsAxisIsACircleOfCurvatureOneOverR)
{
    // Millimetres: r = 40 about (500, -300), z from 0 to 2.
    const double r = 40;
    const Point3 at{500, -300, 0};
    const SectionPlane plane = planeOf(0, 0, 1, 0.7);
    double size;
    for (int density : {1, 3}) {
        const SectionResult s = sectionOfScene(fullCylinder(r, at), 4, plane, &size, density);
        ASSERT_EQ(s.polylines.size(), 1u);
        EXPECT_TRUE(s.polylines[0].closed);
        EXPECT_EQ(pointCount(s), size_t(4 * 16 * density + 4));  // the four seams twice, one point from each side
        expectOnPlaneAndShape(
            s, plane, size, [&](const Vec4& p) { return radiusAbout(p, at.x, at.y) - r; },
            [&](const Vec4&) { return 1 / r; }, 1e-12 / r);
        // The graph is flat at -1/r: the patches' normals point to the axis,
        // so the surface bends towards them, negative as on the colour map.
        for (const SectionPoint& p : s.polylines[0].points)
            EXPECT_NEAR(p.curvature, -1 / r, 1e-12 / r);
        // The curvature vector, curvature times the in-plane normal, points to the axis.
        for (const SectionPoint& p : s.polylines[0].points) {
            const double toAxisX = (at.x - p.point.x) / r, toAxisY = (at.y - p.point.y) / r;
            EXPECT_NEAR(p.curvature * p.planeNormal.x, toAxisX / r, 1e-12 / r);
            EXPECT_NEAR(p.curvature * p.planeNormal.y, toAxisY / r, 1e-12 / r);
        }
        EXPECT_NEAR(s.maxCurvature, 1 / r, 1e-12 / r);
        EXPECT_NEAR(s.polylines[0].points.back().arcLength, 2 * M_PI * r, 2 * M_PI * r * 1e-2);
    }
}

TEST(Sections, SphereOctantsCutThroughThePole)
{
    const double r = 7;
    const Point3 c{1, 2, 3};
    // The upper four octants, their poles laid on different domain edges.
    std::string upper, all;
    for (int k = 0; k < 8; ++k) {
        const int signs[3] = {k & 1 ? -1 : 1, k & 2 ? -1 : 1, k & 4 ? -1 : 1};
        int degree;
        const std::vector<Vec4> net = sphereOctant(r, c, signs, k % 4, k == 3 ? 1 : 0, &degree);
        const std::string text = quadRecord(degree, degree, net, true);
        all += text;
        if (!(k & 4))
            upper += text;
    }
    const auto offSphere = [&](const Vec4& p) {
        return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z)) - r;
    };
    double size;
    // The plane x - y = c.x - c.y through the pole: half a great circle over it.
    const SectionPlane through = planeOf(1, -1, 0, (c.x - c.y) / std::sqrt(2.0));
    const SectionResult s = sectionOfScene(upper, 4, through, &size);
    ASSERT_EQ(s.polylines.size(), 1u);
    EXPECT_FALSE(s.polylines[0].closed);
    // At the pole, where the patches' tangent planes are lost, the values are
    // limits from just inside; elsewhere exact.
    expectOnPlaneAndShape(s, through, size, offSphere, [&](const Vec4&) { return 1 / r; }, 1e-8 / r);
    int atPole = 0;
    for (const SectionPoint& p : s.polylines[0].points)
        atPole += std::fabs(p.point.z - c.z - r) < 1e-9;
    EXPECT_EQ(atPole, 2);  // once from each of the two octants it runs through
    double top = -HUGE_VAL;
    for (const SectionPoint& p : s.polylines[0].points)
        top = std::max(top, p.point.z);
    EXPECT_NEAR(top, c.z + r, 1e-12 * size);  // the pole is a point of it
    EXPECT_NEAR(s.polylines[0].points.back().arcLength, M_PI * r, M_PI * r * 1e-2);

    // All eight cut above the equator: one closed circle of radius sqrt(r^2 - h^2).
    const double h = 0.3 * r, rho = std::sqrt(r * r - h * h);
    const SectionPlane across = planeOf(0, 0, 1, c.z + h);
    const SectionResult circle = sectionOfScene(all, 4, across, &size);
    ASSERT_EQ(circle.polylines.size(), 1u);
    EXPECT_TRUE(circle.polylines[0].closed);
    expectOnPlaneAndShape(circle, across, size, offSphere, [&](const Vec4&) { return 1 / rho; }, 1e-12 / rho);
}

TEST(Sections, TorusCutThroughItsAxisIsTwoCircles)
{
    const double R = 5, a = 1.5;
    // A plane through the z axis at 30 degrees, away from the patches' seams.
    const double angle = M_PI / 6;
    const SectionPlane plane = planeOf(std::sin(angle), -std::cos(angle), 0, 0);
    double size;
    const SectionResult s = sectionOfScene(torus(R, a), 4, plane, &size);
    ASSERT_EQ(s.polylines.size(), 2u);
    for (const SectionPolyline& l : s.polylines)
        EXPECT_TRUE(l.closed);
    const auto offTorus = [&](const Vec4& p) {
        return std::hypot(std::hypot(p.x, p.y) - R, p.z) - a;
    };
    expectOnPlaneAndShape(s, plane, size, offTorus, [&](const Vec4&) { return 1 / a; }, 1e-12 / a);
}

TEST(Sections, ParaboloidCutByYZeroHasTheParabolasCurvature)
{
    // z = (x^2 + y^2)/2 over [-2, 2] x [-1, 1.5] in two pieces meeting at x = 0.
    const std::string scene = quadRecord(2, 2, paraboloidPatch(-2, 0, -1, 1.5), false) +
                              quadRecord(2, 2, paraboloidPatch(0, 2, -1, 1.5), false);
    const SectionPlane plane = planeOf(0, 1, 0, 0);
    double size;
    const SectionResult s = sectionOfScene(scene, 5, plane, &size, 2);
    ASSERT_EQ(s.polylines.size(), 1u);
    EXPECT_FALSE(s.polylines[0].closed);
    expectOnPlaneAndShape(
        s, plane, size, [](const Vec4& p) { return p.z - (p.x * p.x + p.y * p.y) / 2; },
        [](const Vec4& p) { return 1 / std::pow(1 + p.x * p.x, 1.5); }, 1e-12);
    // From x = -2 to x = 2 (either way round), the curvature vector upwards.
    const auto& points = s.polylines[0].points;
    EXPECT_NEAR(std::fabs(points.front().point.x), 2, 1e-12);
    EXPECT_NEAR(points.front().point.x, -points.back().point.x, 1e-12);
    for (const SectionPoint& p : points) {
        EXPECT_GT(p.curvature * p.planeNormal.z, 0);
        EXPECT_LT(p.curvature, 0);  // the normals point up, into the bowl, as the map's sign says
    }
    // With the normals flipped (View > Flip Normals), the sign turns with the map's.
    for (int i = 1; i <= patchCount; ++i)
        patches[i].object->flipNormal();
    const SectionResult flipped = computeSection(patches, patchCount, plane, size, 2);
    ASSERT_EQ(flipped.polylines.size(), 1u);
    for (const SectionPoint& p : flipped.polylines[0].points)
        EXPECT_GT(p.curvature, 0);
    // Patch boundaries along the polyline: one change of patch.
    int changes = 0;
    for (size_t i = 1; i < points.size(); ++i)
        changes += points[i].patch != points[i - 1].patch;
    EXPECT_EQ(changes, 1);
}

TEST(Sections, TriangularPatchesOfTheParaboloid)
{
    // The square [-1, 1]^2 in two triangles meeting along its diagonal,
    // cut by y = 0.3 across the diagonal.
    const std::string scene = paraboloidTriangle({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}) +
                              paraboloidTriangle({-1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
    const SectionPlane plane = planeOf(0, 1, 0, 0.3);
    double size;
    const SectionResult s = sectionOfScene(scene, 4, plane, &size, 2);
    ASSERT_EQ(s.polylines.size(), 1u);
    expectOnPlaneAndShape(
        s, plane, size, [](const Vec4& p) { return p.z - (p.x * p.x + p.y * p.y) / 2; },
        [](const Vec4& p) { return 1 / std::pow(1 + p.x * p.x, 1.5); }, 1e-12);
    const auto& points = s.polylines[0].points;
    EXPECT_NEAR(std::fabs(points.front().point.x - points.back().point.x), 2, 1e-12);
    int changes = 0;
    for (size_t i = 1; i < points.size(); ++i)
        changes += points[i].patch != points[i - 1].patch;
    EXPECT_EQ(changes, 1);
}

TEST(Sections, CurvatureJumpsAtAG1BoundaryAndNotAtAG2One)
{
    // z = x^2 for x < 0 against z = 2 x^2 for x > 0 (tangents meet, curvatures
    // 2 and 4), and z = x^2 + x^3 in two pieces (one polynomial).
    const double left[4] = {0, 0, 1, 0}, right[4] = {0, 0, 2, 0}, both[4] = {0, 0, 1, 1};
    struct Case {
        const char* name;
        std::string scene;
        double jump;  // relative, as the continuity pass measures it
    } cases[] = {
        {"G1", cubicPatch(left, -1, 0, 0, 1) + cubicPatch(right, 0, 1, 0, 1), 0.5},
        {"G2", cubicPatch(both, -1, 0, 0, 1) + cubicPatch(both, 0, 1, 0, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double size;
        const SectionResult s = sectionOfScene(c.scene, 5, planeOf(0, 1, 0, 0.3), &size);
        ASSERT_EQ(s.polylines.size(), 1u);
        const auto& points = s.polylines[0].points;
        size_t at = 0;
        for (size_t i = 1; i < points.size(); ++i)
            if (points[i].patch != points[i - 1].patch)
                at = i;
        ASSERT_GT(at, 0u);
        // The two points at the boundary: the same place, each patch's own curvature.
        EXPECT_NEAR(points[at].point.x, 0, 1e-15);
        EXPECT_NEAR(points[at - 1].point.x, 0, 1e-15);
        const double k1 = std::fabs(points[at - 1].curvature), k2 = std::fabs(points[at].curvature);
        const double jump = std::fabs(k1 - k2) / std::max(k1, k2);
        EXPECT_NEAR(jump, c.jump, 1e-9);
        // The continuity pass sees the same jump across that boundary.
        const ContinuityReport report = measureContinuity(patches, patchCount);
        ASSERT_EQ(report.shared.size(), 1u);
        EXPECT_NEAR(report.shared[0].maxCurvatureJump, jump, 1e-6);
        // Away from the boundary neighbouring points differ little on either side.
        EXPECT_LT(std::fabs(std::fabs(points[at - 2].curvature) - k1), 0.5);
    }
}

TEST(Sections, TrimmedPlateBreaksAtItsHole)
{
    // A flat plate 200 mm square at z = 10 with a round hole of radius 30 mm
    // about (20, 0), the face's region in the patch's own parameter square.
    resetSceneStore();
    auto region = std::make_shared<TrimRegion>();
    std::vector<TrimPoint> outer = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    std::vector<TrimPoint> hole;
    const double hx = (20 + 100) / 200.0, hy = 0.5, hr = 30 / 200.0;
    for (int k = 0; k <= 256; ++k)
        hole.push_back(TrimPoint{hx + hr * std::cos(2 * M_PI * k / 256), hy + hr * std::sin(2 * M_PI * k / 256)});
    region->curves = {outer, hole};
    auto* q = new QuadBezier;
    q->degreeU = q->degreeV = 1;
    const Vec4 net[4] = {{-100, -100, 10, 1}, {-100, 100, 10, 1}, {100, -100, 10, 1}, {100, 100, 10, 1}};
    q->pointCount = 4;
    q->controlPoints = allocVec4s(4);
    std::memcpy(q->controlPoints, net, sizeof net);
    for (const Vec4& p : net)
        q->extendBox(p.x, p.y, p.z);
    q->trimRegion = region;
    q->trimWindow = TrimWindow{0, 1, 0, 1};
    reservePatches(1);
    patches[1] = PatchEntry{5, q, 0};
    patchCount = 1;
    q->evaluate(5);
    ASSERT_NE(q->sampleTrim, nullptr);
    const double size = sectionModelSize(patches, patchCount);
    // y = 0 runs through the hole's middle: two pieces, x from -100 to -10 and from 50 to 100.
    const SectionResult s = computeSection(patches, patchCount, planeOf(0, 1, 0, 0), size);
    ASSERT_EQ(s.polylines.size(), 2u);
    std::vector<double> ends;
    for (const SectionPolyline& l : s.polylines) {
        EXPECT_FALSE(l.closed);
        ends.push_back(std::min(l.points.front().point.x, l.points.back().point.x));
        ends.push_back(std::max(l.points.front().point.x, l.points.back().point.x));
        for (const SectionPoint& p : l.points)
            EXPECT_GE(std::hypot(p.point.x - 20, p.point.y), 30 * std::cos(M_PI / 256) - 1e-9);
    }
    std::sort(ends.begin(), ends.end());
    EXPECT_NEAR(ends[0], -100, 1e-9);
    EXPECT_NEAR(ends[1], -10, 1e-6);  // the hole's polygon meets y = 0 at its corners
    EXPECT_NEAR(ends[2], 50, 1e-6);
    EXPECT_NEAR(ends[3], 100, 1e-9);
    // A cut missing the hole is whole; a flat plate has no curvature.
    const SectionResult whole = computeSection(patches, patchCount, planeOf(0, 1, 0, 60), size);
    ASSERT_EQ(whole.polylines.size(), 1u);
    for (const SectionPoint& p : whole.polylines[0].points)
        EXPECT_NEAR(p.curvature, 0, 1e-15);
    resetSceneStore();
}

TEST(Sections, ImportedPlateBreaksAtAHoleSmallerThanASampleCell)
{
    // A STEP plate 200 mm square with a hole of radius 1 mm at its middle,
    // written by Open CASCADE and imported as a trimmed patch.
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeStepFile({{"plate", makePlateWithHole(200, 1)}}, dir + "/plate.step"));
    resetSceneStore();
    std::string reason;
    ASSERT_TRUE(readSceneFile((dir + "/plate.step").c_str(), &reason)) << reason;
    // The hole lies within a sample cell or two (6.25 mm at the import's level).
    ASSERT_EQ(patchCount, 1);
    EXPECT_GT(200.0 / static_cast<const QuadBezier*>(patches[1].object)->resolution, 2.0);
    const double size = sectionModelSize(patches, patchCount);
    struct Case {
        double y;
        int pieces;
        double innerEnd;  // |x| where the pieces end at the hole
    } cases[] = {{0, 2, 1}, {0.8, 2, 0.6}, {1.2, 1, 0}, {60, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const SectionResult s = computeSection(patches, patchCount, planeOf(0, 1, 0, c.y), size);
        ASSERT_EQ(int(s.polylines.size()), c.pieces);
        std::vector<double> ends;
        for (const SectionPolyline& l : s.polylines) {
            for (const SectionPoint& p : l.points) {
                EXPECT_NEAR(p.point.y, c.y, 1e-12 * size);
                EXPECT_NEAR(p.point.z, 0, 1e-12 * size);
                // Nothing inside the hole, as the face's region holds it: the
                // importer's polygon of the circle, within about 2 % of it.
                EXPECT_GE(std::hypot(p.point.x, p.point.y), 1 - 0.025);
            }
            ends.push_back(std::fabs(l.points.front().point.x));
            ends.push_back(std::fabs(l.points.back().point.x));
        }
        std::sort(ends.begin(), ends.end());
        EXPECT_NEAR(ends.back(), 100, 1e-9);
        if (c.pieces == 2)
            EXPECT_NEAR(ends.front(), c.innerEnd, 0.05);
    }
    resetSceneStore();
}

TEST(Sections, MeshesGiveThePlanesPolylineWithoutCurvature)
{
    // A mesh record: a strip of two quads over [0, 2] x [0, 1], z = x.
    const std::string scene = "1 6 2\n0 0 0\n1 0 1\n2 0 2\n0 1 0\n1 1 1\n2 1 2\n4 0 1 4 3\n4 1 2 5 4\n";
    double size;
    const SectionPlane plane = planeOf(0, 1, 0, 0.25);
    const SectionResult s = sectionOfScene(scene, 2, plane, &size);
    ASSERT_EQ(s.polylines.size(), 1u);
    const auto& points = s.polylines[0].points;
    ASSERT_GE(points.size(), 3u);
    for (const SectionPoint& p : points) {
        EXPECT_NEAR(p.point.y, 0.25, 1e-15);
        EXPECT_NEAR(p.point.z, p.point.x, 1e-15);
        EXPECT_TRUE(std::isnan(p.curvature));
    }
    EXPECT_NEAR(std::fabs(points.back().point.x - points.front().point.x), 2, 1e-15);
    EXPECT_EQ(s.maxCurvature, 0);
}

TEST(Sections, PlanesMissingEverythingOrDegenerateGiveNothing)
{
    double size;
    const std::string scene = fullCylinder(1, {0, 0, 0});
    EXPECT_TRUE(sectionOfScene(scene, 3, planeOf(0, 0, 1, 5), &size).polylines.empty());
    EXPECT_TRUE(computeSection(patches, patchCount, SectionPlane{Vec4{0, 0, 0, 0}, 0}, size).polylines.empty());
    EXPECT_TRUE(computeSection(patches, patchCount, SectionPlane{Vec4{0, 0, 1, 0}, NAN}, size).polylines.empty());
    EXPECT_TRUE(computeSection(patches, 0, planeOf(0, 0, 1, 1), size).polylines.empty());
}
