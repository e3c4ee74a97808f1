#include <GL/gl.h>
#include <GL/glu.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/PointReading.h"
#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "geometry/Curvature.h"
#include "objects/PatchDerivatives.h"
#include "scene/SceneStore.h"
#include "render/Navigation.h"
#include "scene/ViewState.h"
#include "tests/support/BezierReference.h"
#include "tests/support/GridMesh.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

// Right clicks on the known surfaces of cylinderAndSphereScene: the values read
// are the exact ones of the surface, and the point read lies on the surface
// under the cursor (to 1e-9), whatever the view's turn, zoom and pan.

namespace {

void rightClick(WindowFixture& w, QPoint p)
{
    QTest::mouseClick(w.view(), Qt::RightButton, Qt::NoModifier, p);
    w.wait(20);
}

// The whole reading: the tooltip of the status bar's reading field.
std::string statusText(WindowFixture& w)
{
    return w.window()->findChild<QLabel*>("statusReading")->toolTip().toStdString();
}

double distanceTo(const Vec4& p, Point3 c) { return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z)); }

// Where the read point shows in the view now, in widget pixels (y down),
// through the matrices the view draws with.
QPointF shownAt(WindowFixture& w, const Vec4& p)
{
    w.view()->makeCurrent();
    double orientation[16], projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, orientation);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(zoomFactor, zoomFactor, zoomFactor);
    glTranslatef(-sceneCentre[0], -sceneCentre[1], -sceneCentre[2]);
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glPopMatrix();
    double x, y, z;
    gluProject(p.x, p.y, p.z, modelview, projection, viewport, &x, &y, &z);
    return QPointF(x, viewport[3] - y);
}

}  // namespace

TEST(PointReading, RightClickReadsTheExactValuesUnderTheCursor)
{
    WindowFixture w;
    w.openScene(cylinderAndSphereScene() + "group 0 plate\n1 4 2\n-1 -4 0\n1 -4 0\n1 -3 0\n-1 -3 0\n3 0 1 2\n3 0 2 3\n");
    const QImage before = w.grab();
    const double inf = INFINITY;
    struct Case {
        const char* name;
        Point3 at;  // scene point under the click
        int patch;
        bool bezier;
        double K, H, k1, k2, r1, r2;
        const char* status;  // a piece of the status line
    } cases[] = {
        {"sphere middle", {1.5, 0, 0}, 2, true, 0.25, -0.5, -0.5, -0.5, 2, 2, "K 0.25, H -0.5, k1 -0.5, k2 -0.5, radii 2, 2"},
        {"sphere aside", {2.3, 0.8, 0}, 2, true, 0.25, -0.5, -0.5, -0.5, 2, 2, "Patch 2, group 0: point ("},
        {"cylinder", {-2.1, 0.3, 0}, 1, true, 0, -0.5, 0, -1, inf, 1, "k1 0, k2 -1, radii inf, 1"},
        {"mesh", {0.2, -3.5, 0}, 3, false, 0, 0, 0, 0, 0, 0, "Patch 3, group 1 \"plate\": point (0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint pixel = w.unturnedPixel(c.at.x, c.at.y);
        rightClick(w, pixel);
        const PointReading& r = pointReading;
        ASSERT_TRUE(r.shown);
        EXPECT_EQ(r.patch, c.patch);
        EXPECT_EQ(r.bezier, c.bezier);
        EXPECT_NE(statusText(w).find(c.status), std::string::npos) << statusText(w);
        const QPointF shown = shownAt(w, r.point);
        EXPECT_NEAR(shown.x(), pixel.x() + 0.5, 1e-3);  // the reference projects in single precision
        EXPECT_NEAR(shown.y(), pixel.y() + 0.5, 1e-3);
        if (!c.bezier) {
            // A flat mesh's estimate: 0 from the three neighbours each corner has.
            EXPECT_TRUE(r.estimate);
            EXPECT_NE(statusText(w).find("estimate on face "), std::string::npos);
            EXPECT_EQ(r.curvature.gauss, 0.0);
            EXPECT_EQ(r.curvature.mean, 0.0);
            continue;
        }
        EXPECT_NE(statusText(w).find("exact at u "), std::string::npos);
        if (c.patch == 2)
            EXPECT_NEAR(distanceTo(r.point, SphereMiddle), 2, 1e-9);
        else
            EXPECT_NEAR(std::hypot(r.point.y, r.point.z), 1, 1e-9);  // the cylinder's axis is the x axis
        EXPECT_NEAR(r.curvature.gauss, c.K, 1e-9);
        EXPECT_NEAR(r.curvature.mean, c.H, 1e-9);
        // The sphere's double roots keep all their digits too.
        EXPECT_NEAR(r.curvature.maxPrincipal, c.k1, 1e-12);
        EXPECT_NEAR(r.curvature.minPrincipal, c.k2, 1e-12);
        if (std::isfinite(c.r1))
            EXPECT_NEAR(1 / std::fabs(r.curvature.maxPrincipal), c.r1, 1e-11);
        EXPECT_NEAR(1 / std::fabs(r.curvature.minPrincipal), c.r2, 1e-11);
        // The marker: a black cross on the point.
        w.grab();
        EXPECT_TRUE(nearColour(w.pixel(pixel.x() + 3, pixel.y()), 0, 0, 0, 10));
        EXPECT_TRUE(nearColour(w.pixel(pixel.x(), pixel.y() - 3), 0, 0, 0, 10));
    }
    // The background clears the reading; the picture is the one before.
    rightClick(w, QPoint(5, 5));
    EXPECT_FALSE(pointReading.shown);
    EXPECT_EQ(statusText(w), "");
    EXPECT_EQ(w.grab(), before);
    // The right button turns, zooms and pans nothing.
    QTest::mousePress(w.view(), Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
    QMouseEvent move(QEvent::MouseMove, QPoint(380, 340), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w.view(), &move);
    QTest::mouseRelease(w.view(), Qt::RightButton, Qt::NoModifier, QPoint(380, 340));
    rightClick(w, QPoint(5, 5));
    EXPECT_EQ(w.grab(), before);
    // A load forgets the reading.
    rightClick(w, w.unturnedPixel(1.5, 0));
    ASSERT_TRUE(pointReading.shown);
    w.load(w.dir + "/scene.ox");
    EXPECT_FALSE(pointReading.shown);
    EXPECT_EQ(statusText(w), "");
}

TEST(PointReading, TurnedZoomedAndPannedViewReadsThePointUnderTheCursor)
{
    WindowFixture w;
    w.openScene(cylinderAndSphereScene());
    QWidget* view = w.view();
    auto drag = [view](QPoint from, QPoint to, Qt::KeyboardModifiers m) {
        QTest::mousePress(view, Qt::LeftButton, m, from);
        for (QPoint p : {from + QPoint(1, 1), to}) {
            QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, m, to);
    };
    drag(QPoint(350, 350), QPoint(372, 338), Qt::NoModifier);  // a small turn
    drag(QPoint(350, 350), QPoint(350, 310), Qt::ShiftModifier);  // zoom in
    drag(QPoint(350, 350), QPoint(330, 355), Qt::AltModifier);   // pan
    w.grab();
    ASSERT_NE(zoomFactor, 1.0f);
    ASSERT_NE(panX, 0.0f);
    // The sphere's middle moved a little; a pixel near its old place is still on it.
    const QPoint pixel = w.unturnedPixel(1.5, 0);
    rightClick(w, pixel);
    ASSERT_TRUE(pointReading.shown);
    EXPECT_EQ(pointReading.patch, 2);
    EXPECT_NEAR(distanceTo(pointReading.point, SphereMiddle), 2, 1e-9);
    const QPointF shown = shownAt(w, pointReading.point);
    EXPECT_NEAR(shown.x(), pixel.x() + 0.5, 1e-3);  // the reference projects in single precision
    EXPECT_NEAR(shown.y(), pixel.y() + 0.5, 1e-3);
    EXPECT_NEAR(pointReading.curvature.gauss, 0.25, 1e-9);
}

// With the normals flipped ("FlipNormal") the map shows the sphere's mean and
// principal curvatures with the other sign: so does the reading.
TEST(PointReading, FlippedNormalsReadAsTheMapShows)
{
    WindowFixture w;
    writeFile(w.dir, "Ondrix.ini", "FlipNormal\n");
    testing::internal::CaptureStdout();
    w.openScene(cylinderAndSphereScene());
    testing::internal::GetCapturedStdout();
    rightClick(w, w.unturnedPixel(-2.1, 0.3));
    ASSERT_TRUE(pointReading.shown) << statusText(w) << " " << w.unturnedPixel(-2.1, 0.3).x() << " " << viewSize;
    EXPECT_NEAR(pointReading.curvature.gauss, 0, 1e-9);
    EXPECT_NEAR(pointReading.curvature.mean, 0.5, 1e-9);
    EXPECT_NEAR(pointReading.curvature.maxPrincipal, 1, 1e-6);
    EXPECT_NEAR(pointReading.curvature.minPrincipal, 0, 1e-6);
}

namespace {

// The upper half of the sphere of radius r about `centre` as four octants with
// outward normals, their poles on different sides of their domains.
std::string upperHemisphere(double r, Point3 centre)
{
    std::string scene;
    for (int octant = 0; octant < 4; ++octant) {
        const int signs[3] = {octant & 1 ? -1 : 1, octant & 2 ? -1 : 1, 1};
        // Layouts 0 and 2 (1 and 3) are each other's transposes: one of them
        // has its normals outwards.
        for (int pole : {octant % 2, octant % 2 + 2}) {
            int d = 0;
            const std::vector<Vec4> net = sphereOctant(r, centre, signs, pole, 0, &d);
            const ReferenceSample middle = tensorReference(net, d, d, 0.5, 0.5);
            const Point3& p = middle.point;
            if (middle.normal.x * (p.x - centre.x) + middle.normal.y * (p.y - centre.y) +
                    middle.normal.z * (p.z - centre.z) >
                0) {
                scene += quadRecord(d, d, net, true);
                break;
            }
        }
    }
    return scene;
}

}  // namespace

// A click exactly on a sphere's pole, where the octants' tangent plane is
// lost, reads the sphere's values there as their limits; a click exactly on
// a cone's apex reads K = 0 and says that H and the larger principal
// curvature have none. Neither moves the tracked range of the automatic bound.
TEST(PointReading, ClicksOnAPoleAndAnApexReadTheLimits)
{
    WindowFixture w;
    // Two small triangles far out fix the scene box, and so the view, while
    // the surfaces move to where the clicked pixels' lines run.
    const std::string frame = "1 6 2\n-8 -8 -8\n-7.9 -8 -8\n-8 -7.9 -8\n8 8 8\n7.9 8 8\n8 7.9 8\n3 0 1 2\n3 3 4 5\n";
    writeFile(w.dir, "ViewSize.in", "4\n");
    testing::internal::CaptureStdout();
    w.openScene(frame);
    const QPoint polePixel = w.unturnedPixel(-2, 0.3), apexPixel = w.unturnedPixel(2.2, -0.5);
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Vec4 from, to, apexFrom, apexTo;
    pickSegment(polePixel.x(), polePixel.y(), identity, &from, &to);
    pickSegment(apexPixel.x(), apexPixel.y(), identity, &apexFrom, &apexTo);
    const Point3 pole{from.x, from.y, 2}, apex{apexFrom.x, apexFrom.y, 1};
    std::string scene = frame + upperHemisphere(2, Point3{pole.x, pole.y, 0});
    for (int k = 0; k < 4; ++k)
        scene += quadRecord(2, 1, coneQuarter(apex, 1.5, 2, k), true);
    writeFile(w.dir, "scene.ox", scene);
    w.load(w.dir + "/scene.ox");
    capturedStdout();
    beginCurvatureRange();

    rightClick(w, polePixel);
    ASSERT_TRUE(pointReading.shown);
    EXPECT_TRUE(pointReading.bezier);
    EXPECT_GE(pointReading.patch, 2);
    EXPECT_LE(pointReading.patch, 5);
    EXPECT_NEAR(distanceTo(pointReading.point, pole), 0, 1e-12);
    std::string status = statusText(w);
    const size_t at = status.find(", limit at u ");
    ASSERT_NE(at, std::string::npos) << status;
    double values[6] = {0};
    ASSERT_EQ(std::sscanf(status.c_str() + status.find(": K "), ": K %lf, H %lf, k1 %lf, k2 %lf, radii %lf, %lf",
                          &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]),
              6)
        << status;
    // Outward normals: the sphere bends away from them, H = +1/r.
    const double want[6] = {0.25, 0.5, 0.5, 0.5, 2, 2};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(values[k], want[k]) << status;
    const CurvatureRecord& c = pointReading.curvature;
    EXPECT_NEAR(c.gauss, 0.25, 1e-12);
    EXPECT_NEAR(c.mean, 0.5, 1e-12);
    EXPECT_NEAR(c.maxPrincipal, 0.5, 1e-12);
    EXPECT_NEAR(c.minPrincipal, 0.5, 1e-12);

    rightClick(w, apexPixel);
    ASSERT_TRUE(pointReading.shown);
    EXPECT_GE(pointReading.patch, 6);
    EXPECT_NEAR(distanceTo(pointReading.point, apex), 0, 1e-12);
    status = statusText(w);
    EXPECT_NE(status.find(", limit at u "), std::string::npos) << status;
    double K = 1;
    ASSERT_EQ(std::sscanf(status.c_str() + status.find(": K "), ": K %lf", &K), 1) << status;
    EXPECT_NEAR(K, 0, 1e-12);
    // The normals point to the axis, so the cone bends towards them.
    EXPECT_NE(status.find(", H undefined, k1 0, k2 undefined, radii inf, undefined"), std::string::npos) << status;
    EXPECT_EQ(status.find("nan"), std::string::npos) << status;

    EXPECT_EQ(rangeFresh, 1);
}

TEST(PointReading, AMeshShowsItsEstimatedCurvatureInTheMapAndTheReading)
{
    // A cap of the sphere of radius 3 as a mesh, normals outwards: K = 1/9, H = -1/3.
    WindowFixture w;
    w.openScene(gridMeshScene(61, 3, [](double x, double y) {
        return std::sqrt(9 - (x - 1.5) * (x - 1.5) - (y - 1.5) * (y - 1.5));
    }));
    const QImage shaded = w.grab();
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    const std::string printed = capturedStdout();
    double low = 0, high = 0;
    ASSERT_EQ(std::sscanf(printed.c_str(), "Curvature bound: [%lf .. %lf]", &low, &high), 2) << printed;
    EXPECT_NEAR(low, 1.0 / 9, 0.1 / 9);
    EXPECT_NEAR(high, 1.0 / 9, 0.1 / 9);
    w.grab();
    // The mesh is drawn in the map's colours, unlit: not as the background, not shaded.
    const QPoint centre = w.unturnedPixel(1.5, 1.5);
    const WindowFixture::Rgb c = w.pixel(centre.x(), centre.y());
    EXPECT_NE(w.lastImage().pixel(centre), shaded.pixel(centre));
    EXPECT_NE(w.lastImage().pixel(centre), w.lastImage().pixel(0, 0));
    EXPECT_LE(std::min({c.r, c.g, c.b}), 10) << c.r << " " << c.g << " " << c.b;
    rightClick(w, centre);
    ASSERT_TRUE(pointReading.shown);
    EXPECT_TRUE(pointReading.estimate);
    EXPECT_FALSE(pointReading.bezier);
    EXPECT_NEAR(pointReading.curvature.gauss, 1.0 / 9, 0.01 / 9);
    EXPECT_NEAR(pointReading.curvature.mean, -1.0 / 3, 0.01 / 3);
    EXPECT_NE(statusText(w).find("estimate on face "), std::string::npos) << statusText(w);
}

namespace {

// A smooth graph over [0, 1]^2 (or its lower triangle), on the grid of
// exactTranslate.
double bump(double x, double y) { return quantize(0.2 * std::sin(3 * x + 1) * std::cos(2 * y - 0.5)); }

std::vector<Vec4> graphQuadNet(int d)
{
    std::vector<Vec4> net;
    for (int i = 0; i <= d; ++i)
        for (int j = 0; j <= d; ++j) {
            const double x = quantize(double(i) / d), y = quantize(double(j) / d);
            net.push_back(Vec4{x, y, bump(x, y), 1});
        }
    return net;
}

// Degree n, P(i, j, k) at row k, column j, at (i / n, j / n).
std::vector<Vec4> graphTriangleNet(int n)
{
    std::vector<Vec4> net;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            const int i = n - j - k;
            const double x = quantize(double(i) / n), y = quantize(double(j) / n);
            net.push_back(Vec4{x, y, bump(x, y), 1});
        }
    return net;
}

std::string triangleRecord(int n, const std::vector<Vec4>& net)
{
    std::string text = "3 " + std::to_string(n) + "\n";
    char line[128];
    for (const Vec4& p : net) {
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
        text += line;
    }
    return text;
}

double distance3(const Vec4& p, const Point3& q)
{
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

}  // namespace

// Degree-40 triangles and 7 x 7 nets 10^6 times their size from the origin:
// the points read, by a click and by evaluating the patch at a parameter,
// lie on the exact surface (the extended-precision sum of the net at the
// origin, moved without rounding) to 1e-12 of the size plus 4 units in the
// last place of their coordinates.
TEST(PointReading, FarFromTheOriginReadingsKeepThePointGoal)
{
    const int n = 40, d = 6;
    const std::vector<Vec4> triangle = graphTriangleNet(n), quad = graphQuadNet(d);
    const Point3 o{quantize(0.6e6), quantize(-0.48e6), quantize(0.64e6)}, beside = o + Point3{3, 0, 0};
    loadSceneText(triangleRecord(n, exactTranslate(triangle, o)) + quadRecord(d, d, exactTranslate(quad, beside), false),
                  3);
    resetGroupDisplayState();  // as a window does after a load: surfaces shown
    ASSERT_EQ(patchCount, 2);
    const double size = 1;
    double worstClick = 0, worstAt = 0;  // over the goal
    for (int patch = 1; patch <= 2; ++patch)
        for (int a = 1; a < 8; ++a)
            for (int b = 1; b < 8 - (patch == 1 ? a : 0); ++b) {
                const double u = a / 8.0 * (patch == 1 ? 0.9 : 1), v = b / 8.0 * (patch == 1 ? 0.9 : 1);
                auto reference = [&](double s, double t) {
                    ReferenceSample r = patch == 1 ? triangleReference(triangle, n, s, t)
                                                   : tensorReference(quad, d, d, s, t);
                    r.point = r.point + (patch == 1 ? o : beside);
                    return r;
                };
                const ReferenceSample ref = reference(u, v);
                const Point3& p = ref.point;
                const double goal = 1e-12 * size + 4 * DBL_EPSILON * std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                // A click along the normal through the point.
                const Point3& m = ref.normal;
                const Vec4 from{p.x + 2 * m.x, p.y + 2 * m.y, p.z + 2 * m.z, 1}, to{p.x - 2 * m.x, p.y - 2 * m.y,
                                                                                    p.z - 2 * m.z, 1};
                PointReading r;
                ASSERT_TRUE(readPointOnSegment(from, to, &r));
                ASSERT_EQ(r.patch, patch);
                ASSERT_TRUE(r.bezier);
                worstClick = std::max(worstClick, distance3(r.point, reference(r.u, r.v).point) / goal);
                // The patch evaluated at the parameter itself.
                PatchDerivatives derivatives;
                ASSERT_TRUE(bezierDerivatives(patches[patch].object, u, v, &derivatives));
                worstAt = std::max(worstAt, distance3(relativePoint(derivatives), p) / goal);
            }
    EXPECT_LE(worstClick, 1.0);
    EXPECT_LE(worstAt, 1.0);
}

// A patch in front whose edge bends into it: at level 0 its two sampled
// triangles cover the whole square, the exact surface not the middle of the
// bent edge. A click there reads the plane behind; one inside the front
// patch's surface reads that.
TEST(PointReading, ALineThatMissesTheExactSurfaceReadsTheNextHit)
{
    const std::string front = "5 2 1\n0 0 1\n0 1 1\n0.5 0.8 1\n0.5 1 1\n1 0 1\n1 1 1\n";
    const std::string behind = "5 1 1\n-1 -1 0\n-1 2 0\n2 -1 0\n2 2 0\n";
    loadSceneText(front + behind, 0);
    resetGroupDisplayState();
    ASSERT_EQ(patchCount, 2);
    struct Case {
        double x, y;
        int patch;
        double z;
    } cases[] = {{0.5, 0.1, 2, 0}, {0.5, 0.7, 1, 1}, {0.1, 0.3, 1, 1}};
    for (const Case& c : cases) {
        PointReading r;
        ASSERT_TRUE(readPointOnSegment(Vec4{c.x, c.y, 5, 1}, Vec4{c.x, c.y, -5, 1}, &r)) << c.x << " " << c.y;
        EXPECT_EQ(r.patch, c.patch) << c.x << " " << c.y;
        EXPECT_NEAR(r.point.x, c.x, 1e-12);
        EXPECT_NEAR(r.point.y, c.y, 1e-12);
        EXPECT_NEAR(r.point.z, c.z, 1e-12);
    }
    // With nothing behind, the miss reads nothing.
    loadSceneText(front, 0);
    resetGroupDisplayState();
    PointReading r;
    EXPECT_FALSE(readPointOnSegment(Vec4{0.5, 0.1, 5, 1}, Vec4{0.5, 0.1, -5, 1}, &r));
}

// A sphere of radius 3 as eight rational octants at the origin: clicks along
// the radius at the poles, on the seams and inside read k1 = k2 = 1/3 to
// 1e-12, and the status line reads radii 3, 3.
TEST(PointReading, SphereReadsItsRadiusExactly)
{
    const double r = 3;
    std::string scene;
    for (int octant = 0; octant < 8; ++octant) {
        const int signs[3] = {octant & 1 ? -1 : 1, octant & 2 ? -1 : 1, octant & 4 ? -1 : 1};
        int d = 0;
        scene += quadRecord(2, 2, sphereOctant(r, Point3{0, 0, 0}, signs, octant % 4, 0, &d), true);
    }
    loadSceneText(scene, 3);
    resetGroupDisplayState();
    ASSERT_EQ(patchCount, 8);
    const double a = 0.3, b = 0.9;
    const Point3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {a, b, 0.2}, {-b, a, -0.4}, {0.5, 0.5, 0.5}};
    for (const Point3& d : directions) {
        const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Vec4 from{2 * r * d.x / l, 2 * r * d.y / l, 2 * r * d.z / l, 1}, to{0, 0, 0, 1};
        PointReading reading;
        ASSERT_TRUE(readPointOnSegment(from, to, &reading)) << d.x << " " << d.y << " " << d.z;
        ASSERT_TRUE(reading.bezier);
        const CurvatureRecord& c = reading.curvature;
        // The normals of either side: |k| = 1/3.
        EXPECT_NEAR(std::fabs(c.maxPrincipal), 1 / r, 1e-12) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(std::fabs(c.minPrincipal), 1 / r, 1e-12) << d.x << " " << d.y << " " << d.z;
        EXPECT_NE(describePointReading(reading).find("radii 3, 3"), std::string::npos) << describePointReading(reading);
    }
}
