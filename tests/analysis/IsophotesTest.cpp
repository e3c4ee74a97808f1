#include <QAction>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Isophotes.h"
#include "analysis/SurfaceAnalysis.h"
#include "objects/Object.h"
#include "render/DisplayCommands.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

bool dark(const WindowFixture::Rgb& c) { return c.r < 70 && c.g < 70 && c.b < 70; }

// The rows of the dark runs (their middles) down the column x between rows top and bottom.
std::vector<double> darkRows(const WindowFixture& w, int x, int top, int bottom)
{
    std::vector<double> rows;
    for (int y = top; y <= bottom; ++y) {
        if (!dark(w.pixel(x, y)))
            continue;
        int end = y;
        while (end + 1 <= bottom && dark(w.pixel(x, end + 1)))
            ++end;
        rows.push_back((y + end) / 2.0);
        y = end;
    }
    return rows;
}

}  // namespace

// The sphere of radius 4 seen from the front, the light straight above on the
// screen: the isophote at angle a is the circle of the sphere whose normals
// make that angle with the screen's up, seen edge-on as the row 4 cos(a) above
// the centre, in every column it crosses. The lines are as thin zoomed in.
TEST(Isophotes, OnASphereTheLinesAreCirclesAboutTheLightAtEveryStep)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/cad_sphere.step"});
    w.action("actionIsophotes")->trigger();
    ASSERT_EQ(surfaceAnalysis, IsophoteAnalysis);
    EXPECT_TRUE(w.action("actionIsophotes")->isChecked());
    w.grab();
    const QPoint centre = w.unturnedPixel(0, 0);
    const double perUnit = windowHeight / (2.0 * viewSize);
    for (double column : {0.0, 1.5, -2.5}) {
        SCOPED_TRACE(column);
        const int x = w.unturnedPixel(column, 0).x();
        const double half = std::sqrt(16 - column * column);  // the sphere's extent in this column
        // Inside the outline (whose own pixels may be dark), away from the poles.
        const int top = int(centre.y() - 0.97 * half * perUnit), bottom = int(centre.y() + 0.97 * half * perUnit);
        const std::vector<double> rows = darkRows(w, x, top, bottom);
        auto rowOf = [&](int k) { return centre.y() - 4 * std::cos(k * 10 * Pi / 180) * perUnit + 0.5; };
        for (int k = 1; k < 18; ++k) {
            const double y = rowOf(k);
            // The 90 degree isophote runs along the patches' common boundary
            // y = 0, where the samples lie on the level itself.
            if (y < top + 2 || y > bottom - 2)
                continue;
            double nearest = 1e9;
            for (double r : rows)
                nearest = std::min(nearest, std::fabs(r - y));
            EXPECT_LT(nearest, 1.5) << "the " << k * 10 << " degree isophote at row " << y;
        }
        // Nothing else is dark in the column.
        for (double r : rows) {
            double nearest = 1e9;
            for (int k = 1; k < 18; ++k)
                nearest = std::min(nearest, std::fabs(r - rowOf(k)));
            EXPECT_LT(nearest, 1.5) << "a dark row at " << r;
        }
    }

    // Zoomed in four times, a line is still at most two pixels thick.
    zoomFactor = 4;
    w.grab();
    const std::vector<double> rows = darkRows(w, centre.x(), 0, w.lastImage().height() - 1);
    ASSERT_FALSE(rows.empty());
    for (int y = 0; y < w.lastImage().height(); ++y) {
        int run = 0;
        while (y < w.lastImage().height() && dark(w.pixel(centre.x(), y)))
            ++run, ++y;
        EXPECT_LE(run, 2);
    }

    // Finer and Coarser act on the step while the isophotes are shown.
    w.action("actionFinerStripes")->trigger();
    EXPECT_EQ(isophoteStep, 5.0);
    w.action("actionCoarserStripes")->trigger();
    w.action("actionCoarserStripes")->trigger();
    EXPECT_EQ(isophoteStep, 20.0);
    // A load shows the shaded surface again, with the step back at 10 degrees.
    w.load(std::string(ONDRIX_EXAMPLES_DIR) + "/cad_sphere.step");
    EXPECT_EQ(surfaceAnalysis, NoSurfaceAnalysis);
    EXPECT_EQ(isophoteStep, DefaultIsophoteStep);
}

namespace {

// Two biquadratic patches meeting along x = 0 over y in [-1, 1]: on the left
// z = (x^2 + y^2) / 2, on the right z = (c x^2 + y^2) / 2. Both have the
// tangent plane z = y^2 / 2 along the boundary (G1); with c = 1 the curvature
// across it goes on too (G2), with c = 3 it jumps.
std::string pairScene(double c)
{
    std::string text;
    char line[128];
    for (int side = 0; side < 2; ++side) {
        const double a = side == 0 ? -1 : 0, b = side == 0 ? 0 : 1, k = side == 0 ? 1 : c;
        const double X[3] = {a, (a + b) / 2, b}, XX[3] = {a * a, a * b, b * b};
        const double Y[3] = {-1, 0, 1}, YY[3] = {1, -1, 1};  // the blossom of y^2 over [-1, 1]
        text += "5 2 2\n";
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", X[i], Y[j], (k * XX[i] + YY[j]) / 2);
                text += line;
            }
    }
    return text;
}

// The largest turn of the isophotes where they cross the boundary x = 0: for
// each segment ending on the boundary from the left, the angle to the segment
// going on from the same point on the right (the lines' directions in the xy
// plane, undirected).
double largestKink(const std::vector<float>& left, const std::vector<float>& right, int* crossings)
{
    double worst = 0;
    *crossings = 0;
    auto direction = [](const float* s, bool fromFirst) {
        const double dx = s[3] - s[0], dy = s[4] - s[1];
        return fromFirst ? std::atan2(dy, dx) : std::atan2(-dy, -dx);
    };
    for (size_t i = 0; i + 6 <= left.size(); i += 6) {
        for (int end = 0; end < 2; ++end) {
            const float* p = &left[i + 3 * size_t(end)];
            if (std::fabs(p[0]) > 1e-6)
                continue;
            for (size_t j = 0; j + 6 <= right.size(); j += 6)
                for (int other = 0; other < 2; ++other) {
                    const float* q = &right[j + 3 * size_t(other)];
                    if (std::fabs(q[0] - p[0]) > 1e-6 || std::fabs(q[1] - p[1]) > 1e-5)
                        continue;
                    // Both directions as seen from the crossing point.
                    double turn = std::fabs(direction(&left[i], end == 1) - direction(&right[j], other == 0));
                    turn = std::fmod(turn, Pi);
                    turn = std::min(turn, Pi - turn);
                    worst = std::max(worst, turn * 180 / Pi);
                    ++*crossings;
                }
        }
    }
    return worst;
}

}  // namespace

// Across a G1-only boundary the isophotes turn by the angle between the
// gradients of n . L on both sides; across a G2 boundary they go on straight.
TEST(Isophotes, KinkAcrossAG1BoundaryAndNotAcrossAG2One)
{
    // A light that crosses the boundary's direction (any view's light in object space).
    const double l[3] = {0.48, -0.36, 0.8};
    double kinks[2];
    for (int c : {1, 3}) {
        SCOPED_TRACE(c);
        loadSceneText(pairScene(c), 7);
        ASSERT_EQ(patchCount, 2);
        std::vector<float> left, right;
        isophoteSegments(patches[1].object, l, 5, left);
        isophoteSegments(patches[2].object, l, 5, right);
        int crossings = 0;
        kinks[c == 1 ? 0 : 1] = largestKink(left, right, &crossings);
        EXPECT_GE(crossings, 3);
    }
    std::printf("largest isophote turn across the boundary: G2 %.3g degrees, G1 %.3g degrees\n", kinks[0], kinks[1]);
    EXPECT_LT(kinks[0], 1.0);
    EXPECT_GT(kinks[1], 10.0);
}
