#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "analysis/Continuity.h"
#include "analysis/ContinuityDrawing.h"
#include "geometry/Curvature.h"
#include "scene/SceneStore.h"
#include "tests/support/BezierReference.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

// Pairs of patches whose continuity is known by construction: flat patches
// meeting at a crease of a known angle, a plane meeting a cylinder of radius 1
// tangentially (normal curvature across jumps from 0 to 1), and two pieces of
// one polynomial surface (continuous to every order).

namespace {

std::string point(double x, double y, double z)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g\n", x, y, z);
    return text;
}

// Bilinear patch (kind 5, degrees 1 1) with P(0,0), P(0,1), P(1,0), P(1,1).
std::string bilinear(Point3 a, Point3 b, Point3 c, Point3 d)
{
    return "5 1 1\n" + point(a.x, a.y, a.z) + point(b.x, b.y, b.z) + point(c.x, c.y, c.z) + point(d.x, d.y, d.z);
}

// The unit square [x0, x0 + 1] x [y0, y0 + 1] at z = 0, u along x.
std::string flat(double x0, double y0 = 0)
{
    return bilinear({x0, y0, 0}, {x0, y0 + 1, 0}, {x0 + 1, y0, 0}, {x0 + 1, y0 + 1, 0});
}

// From the line x = 0 (y in [y0, y0 + 1]) up at `degrees` to the horizontal,
// u across the line, v along it, running down in y when `reversed`.
std::string rising(double degrees, bool reversed = false, double y0 = 0)
{
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    const double a = reversed ? y0 + 1 : y0, b = reversed ? y0 : y0 + 1;
    return bilinear({0, a, 0}, {0, b, 0}, {c, a, s}, {c, b, s});
}

// The quarter of the cylinder of radius 1 about the line x = 0, z = 1, from its
// lowest line (x = 0, z = 0) a sixth of a turn on: tangent to the plane z = 0 there.
std::string tangentCylinder(double y0 = 0)
{
    const double w = std::cos(M_PI / 6);
    const double arc[3][3] = {{0, 0, 1}, {std::tan(M_PI / 6), 0, w}, {std::sin(M_PI / 3), 1 - std::cos(M_PI / 3), 1}};
    std::vector<Vec4> net;
    for (const auto& p : arc)  // (x, z, weight)
        for (double y : {y0, y0 + 1})
            net.push_back(Vec4{p[2] * p[0], p[2] * y, p[2] * p[1], p[2]});
    return quadRecord(2, 1, net, true);
}

// z = (x^2 + y^2)/2 over [a, b] x [y0, y0 + 1].
std::string paraboloidPiece(double a, double b, double y0 = 0)
{
    return quadRecord(2, 2, paraboloidPatch(a, b, y0, y0 + 1), false);
}

// The same surface over the triangle (V1, V2, V3) as a quadratic triangular patch.
std::string paraboloidTriangle(Point3 V1, Point3 V2, Point3 V3)
{
    const Point3 V[3] = {V1, V2, V3};
    std::string text = "3 2\n";
    for (int k = 0; k <= 2; ++k)
        for (int j = 0; j <= 2 - k; ++j) {
            const int i = 2 - j - k;
            // Two blossom arguments: i copies of V1, j of V2, k of V3.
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

struct Expected {
    int a, b;
    bool reversed;
    double gap, angle, jump;
    int continuityClass;
    int undefined = 0;  // samples without an angle or a jump
};

}  // namespace

TEST(Continuity, SharedBoundariesOfKnownPairs)
{
    // A flat triangle (degree 1) whose side u1 = 0 runs along x = 0 from y = 1 to y = 0.
    const std::string triangle = "3 1\n" + point(-1, 0.5, 0) + point(0, 0, 0) + point(0, 1, 0);
    struct Case {
        const char* name;
        std::string scene;
        std::vector<Expected> shared;
        int open;
    } cases[] = {
        {"crease of 30 degrees", flat(-1) + rising(30), {{1, 2, false, 0, 30, 0, BrokenG1}}, 6},
        {"crease, second patch reversed", flat(-1) + rising(30, true), {{1, 2, true, 0, 30, 0, BrokenG1}}, 6},
        {"plane and tangent cylinder", flat(-1) + tangentCylinder(), {{1, 2, false, 0, 0, 1, BrokenG2}}, 6},
        {"one paraboloid in two pieces", paraboloidPiece(-1, 0) + paraboloidPiece(0, 1),
         {{1, 2, false, 0, 0, 0, ContinuousG2}}, 6},
        {"gap of 1e-4", flat(-1) + flat(1e-4), {{1, 2, false, 1e-4, 0, 0, BrokenG0}}, 6},
        {"triangle and quad, crease of 45 degrees", triangle + rising(45), {{1, 2, true, 0, 45, 0, BrokenG1}}, 5},
        {"two triangles of one paraboloid",
         paraboloidTriangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}) + paraboloidTriangle({0, 0, 0}, {1, 1, 0}, {0, 1, 0}),
         {{1, 2, false, 0, 0, 0, ContinuousG2}}, 4},
        {"a lone patch", flat(0), {}, 4},
        // P(0,0) = P(0,1): the side u = 0 is a point, neither shared nor open.
        {"collapsed side", bilinear({0, 0.5, 0}, {0, 0.5, 0}, {1, 0, 0}, {1, 1, 0}), {}, 3},
        {"too far apart to pair", flat(-1) + flat(0.1), {}, 8},
        // Two quarters of one cone side by side: smooth across their common
        // generator, which runs into the apex, where the normal along the
        // generator is the limit and the mean curvature has none.
        {"two quarters of a cone",
         quadRecord(2, 1, coneQuarter({0.5, 0, 2}, 1.5, 2, 0), true) +
             quadRecord(2, 1, coneQuarter({0.5, 0, 2}, 1.5, 2, 1), true),
         {{1, 2, false, 0, 0, 0, ContinuousG2, 1}}, 4},
        // Three squares in a row and a fourth above the middle one.
        {"four squares", flat(-1) + flat(0) + flat(1) + flat(0, 1),
         {{1, 2, false, 0, 0, 0, ContinuousG2}, {2, 3, false, 0, 0, 0, ContinuousG2},
          {2, 4, false, 0, 0, 0, ContinuousG2}},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadSceneText(c.scene, 2);
        const ContinuityReport report = measureContinuity(patches, patchCount);
        ASSERT_EQ(report.shared.size(), c.shared.size());
        EXPECT_EQ(int(report.open.size()), c.open);
        for (size_t k = 0; k < c.shared.size(); ++k) {
            const SharedBoundary& got = report.shared[k];
            const Expected& want = c.shared[k];
            EXPECT_EQ(got.a.patch, want.a);
            EXPECT_EQ(got.b.patch, want.b);
            EXPECT_EQ(got.reversed, want.reversed);
            EXPECT_NEAR(got.maxGap, want.gap, 1e-12);
            EXPECT_NEAR(got.maxAngle, want.angle, 1e-9);
            EXPECT_NEAR(got.maxCurvatureJump, want.jump, 1e-9);
            EXPECT_EQ(got.undefinedSamples, want.undefined);
            EXPECT_EQ(classifyBoundary(got, DefaultContinuityThresholds, report.sceneSize), want.continuityClass);
        }
    }
}

namespace {

// The lines that printContinuityReport prints for a report.
std::vector<std::string> reportLines(const ContinuityReport& report)
{
    testing::internal::CaptureStdout();
    printContinuityReport(report, DefaultContinuityThresholds, stdout);
    return splitLines(capturedStdout());
}

struct PrintedBoundary {
    int a = 0, b = 0;
    double gap = -1, angle = -1, jump = -1;
    std::string rest;  // the class and what follows it
};

PrintedBoundary parseBoundary(const std::string& line)
{
    PrintedBoundary p;
    char rest[96] = "";
    EXPECT_EQ(std::sscanf(line.c_str(), "Boundary %d %d: gap %lf, angle %lf deg, curvature jump %lf, %95[^\n]", &p.a,
                          &p.b, &p.gap, &p.angle, &p.jump, rest),
              6)
        << line;
    p.rest = rest;
    return p;
}

}  // namespace

// A whole sphere of eight rational octants, each with its pole on another
// side of its domain: every shared boundary is G2, along its whole length,
// the samples at the poles included, where the tangent plane of the octants
// is lost and the pass takes the limits. Measuring leaves the tracked range
// of the automatic bound alone.
TEST(Continuity, SphereOfOctantsIsG2UpToThePoles)
{
    const struct {
        double r;
        Point3 centre;
        int raise;
    } cases[] = {
        {2, {0, 0, 0}, 0},
        {2, {3000, -1000, 2000}, 1},
        {0.5, {1e5, 3e4, -2e4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.r) + " centre x " + std::to_string(c.centre.x));
        std::string scene;
        for (int octant = 0; octant < 8; ++octant) {
            const int signs[3] = {octant & 1 ? -1 : 1, octant & 2 ? -1 : 1, octant & 4 ? -1 : 1};
            int d = 0;
            const std::vector<Vec4> net = sphereOctant(c.r, c.centre, signs, octant % 4, c.raise, &d);
            scene += quadRecord(d, d, net, true);
        }
        loadSceneText(scene, 2);
        beginCurvatureRange();
        const ContinuityReport report = measureContinuity(patches, patchCount);
        EXPECT_EQ(rangeFresh, 1);
        EXPECT_EQ(report.open.size(), 0u);  // the pole sides are collapsed: neither shared nor open
        ASSERT_EQ(report.shared.size(), 12u);
        const std::vector<std::string> lines = reportLines(report);
        ASSERT_EQ(lines.size(), 13u);
        const double far = std::hypot(std::hypot(c.centre.x, c.centre.y), c.centre.z) + c.r;
        for (size_t k = 0; k < 12; ++k) {
            const PrintedBoundary p = parseBoundary(lines[k]);
            EXPECT_LE(p.gap, 1e-12 * c.r + 8 * DBL_EPSILON * far) << lines[k];
            EXPECT_LE(p.angle, 1e-6) << lines[k];
            EXPECT_LE(p.jump, 1e-8) << lines[k];
            EXPECT_EQ(p.rest, "G2 ") << lines[k];  // and no sample undefined
        }
        EXPECT_EQ(lines[12], "Boundary continuity: 12 shared (12 G2, 0 G2 broken, 0 G1 broken, 0 G0 broken), 0 open ");
    }
}

// The filleted box far from the origin: its faces meet the fillets and the
// fillets meet the corner octants tangentially, with the normal curvature
// across jumping between 0 and 1/rho; at each corner two of those boundaries
// run into the octant's pole, where the three fillets meet.
TEST(Continuity, FilletedBoxCornersMeetTheirFilletsTangentially)
{
    loadSceneText(filletedBoxScene(Point3{2500, -1200, 800}, 0.5), 2);
    beginCurvatureRange();
    const ContinuityReport report = measureContinuity(patches, patchCount);
    EXPECT_EQ(rangeFresh, 1);
    EXPECT_EQ(report.open.size(), 0u);
    ASSERT_EQ(report.shared.size(), 48u);  // each fillet with two faces and two corners
    int corners = 0;
    for (const SharedBoundary& b : report.shared) {
        SCOPED_TRACE(std::to_string(b.a.patch) + " " + std::to_string(b.b.patch));
        corners += b.b.patch >= 19;  // the octants come last
        EXPECT_LE(b.maxAngle, 1e-6);
        EXPECT_NEAR(b.maxCurvatureJump, 1, 1e-9);
        EXPECT_EQ(b.undefinedSamples, 0);
        EXPECT_EQ(classifyBoundary(b, DefaultContinuityThresholds, report.sceneSize), BrokenG2);
    }
    EXPECT_EQ(corners, 24);
}

// The example scene shows what its description says: one boundary of each class.
TEST(Continuity, ExampleSceneHasOneBoundaryOfEachClass)
{
    loadExample("continuity_pairs.ox", 3);
    const ContinuityReport report = measureContinuity(patches, patchCount);
    ASSERT_EQ(report.shared.size(), 4u);
    const int classes[4] = {BrokenG0, BrokenG1, BrokenG2, ContinuousG2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(classifyBoundary(report.shared[size_t(k)], DefaultContinuityThresholds, report.sceneSize),
                  classes[k])
            << k;
}

// The thresholds decide the class; each measure is compared with its own.
TEST(Continuity, ThresholdsDecideTheClass)
{
    const SharedBoundary b{{1, 0}, {2, 0}, false, 1e-4, 2.0, 0.3, 0};
    struct Case {
        ContinuityThresholds thresholds;
        int continuityClass;
    } cases[] = {
        {{1e-6, 0.5, 0.05}, BrokenG0},  // 1e-4 > 1e-6 x 10
        {{1e-5, 0.5, 0.05}, BrokenG1},  // exactly at the gap threshold: not broken
        {{1e-5, 2.0, 0.05}, BrokenG2},
        {{1e-5, 2.0, 0.3}, ContinuousG2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyBoundary(b, c.thresholds, 10.0), c.continuityClass) << c.thresholds.gap << " "
                                                                              << c.thresholds.angle;
}

namespace {

// The four classes side by side, the shared boundaries on x = 0 at y = 0.5,
// 2, 3.5 and 5: a gap of 1e-4 (patches 1, 2), a crease of 30 degrees (3, 4),
// a plane meeting a cylinder tangentially (5, 6), one paraboloid (7, 8).
std::string fourPairs()
{
    return flat(-1, 0) + flat(1e-4, 0) + flat(-1, 1.5) + rising(30, false, 1.5) + flat(-1, 3) + tangentCylinder(3) +
           paraboloidPiece(-1, 0, 4.5) + paraboloidPiece(0, 1, 4.5);
}

// The boundary line's colour near the scene point (x, y): a pixel of it within two.
bool lineColourNear(const WindowFixture& w, double x, double y, const float* colour)
{
    const QPoint p = w.unturnedPixel(x, y);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (nearColour(w.pixel(p.x() + dx, p.y() + dy), int(colour[0] * 255 + 0.5), int(colour[1] * 255 + 0.5),
                           int(colour[2] * 255 + 0.5), 2))
                return true;
    return false;
}

}  // namespace

TEST(ContinuityWindow, ShowsTheClassesAndPrintsTheWorstValues)
{
    WindowFixture w;
    w.openScene(fourPairs());
    testing::internal::CaptureStdout();
    w.action("actionContinuity")->trigger();
    const std::string out = capturedStdout();
    EXPECT_TRUE(w.action("actionContinuity")->isChecked());
    const struct {
        int a, b;
        double gap, angle, jump;
        const char* name;
        int continuityClass;
        double y;  // of the boundary's middle
    } pairs[] = {
        {1, 2, 1e-4, 0, 0, "G0 broken", BrokenG0, 0.5},
        {3, 4, 0, 30, 0, "G1 broken", BrokenG1, 2},
        {5, 6, 0, 0, 1, "G2 broken", BrokenG2, 3.5},
        {7, 8, 0, 0, 0, "G2", ContinuousG2, 5},
    };
    w.grab();
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        const std::string head = "Boundary " + std::to_string(p.a) + " " + std::to_string(p.b) + ": ";
        const size_t at = out.find(head);
        ASSERT_NE(at, std::string::npos) << out;
        double gap, angle, jump;
        char name[32] = "";
        ASSERT_EQ(std::sscanf(out.c_str() + at + head.size(), "gap %lf, angle %lf deg, curvature jump %lf, %31[^\n]",
                              &gap, &angle, &jump, name),
                  4);
        EXPECT_NEAR(gap, p.gap, 1e-9);
        EXPECT_NEAR(angle, p.angle, 1e-6);
        EXPECT_NEAR(jump, p.jump, 1e-6);
        EXPECT_EQ(std::string(name), std::string(p.name) + " ");
        EXPECT_TRUE(lineColourNear(w, 0, p.y, continuityColour(p.continuityClass)));
        // The open side opposite, x = -1, in grey.
        EXPECT_TRUE(lineColourNear(w, -1, p.y, continuityColour(OpenBoundary)));
    }
    EXPECT_NE(out.find("Boundary continuity: 4 shared (1 G2, 1 G2 broken, 1 G1 broken, 1 G0 broken), 24 open \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Boundary continuity pass: 8 patches in "), std::string::npos);
    EXPECT_NE(out.find("Continuity thresholds: gap 1e-06 of the scene size"), std::string::npos);

    // Thresholds from the dialog: a crease of 30 degrees is within 40.
    w.modals.setHandler([](QWidget* modal) {
        auto* angle = modal->findChild<QLineEdit*>("angle");
        ASSERT_NE(angle, nullptr);
        EXPECT_EQ(angle->text(), "0.5");
        angle->setText("40");
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    testing::internal::CaptureStdout();
    w.action("actionContinuityThresholds")->trigger();
    w.wait();
    const std::string again = capturedStdout();
    EXPECT_NE(again.find("angle 40 deg"), std::string::npos) << again;
    EXPECT_NE(again.find("Boundary 3 4: gap 0, angle 30 deg, curvature jump 0, G2 \n"), std::string::npos) << again;
    w.grab();
    EXPECT_TRUE(lineColourNear(w, 0, 2, continuityColour(ContinuousG2)));
    continuityThresholds = DefaultContinuityThresholds;

    // Off, and after a load off too.
    w.action("actionContinuity")->trigger();
    EXPECT_FALSE(w.action("actionContinuity")->isChecked());
    w.grab();
    EXPECT_FALSE(lineColourNear(w, 0, 2, continuityColour(ContinuousG2)));
    w.action("actionContinuity")->trigger();
    w.load(w.dir + "/scene.ox");
    EXPECT_FALSE(continuityShown);
    EXPECT_FALSE(w.action("actionContinuity")->isChecked());
}

