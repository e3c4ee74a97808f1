#include <QAction>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OXGLWidget.h"
#include "interrogation/ColourScale.h"
#include "render/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// Runs ondrix-snapshot in `cwd` with DISPLAY unset: it must need no X server.
ProgramRun runSnapshot(const std::vector<std::string>& args, const std::string& cwd)
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramRun run = runProgram(SNAPSHOT_BINARY, args, cwd, "", 120);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    return run;
}

// A scene of the examples folder, or "wavy.ox": a polygon mesh of 12 x 12 quads
// (24 x 12 triangles) over a wavy height field, written by the test.
std::string scenePath(const char* name, const std::string& dir)
{
    if (std::string(name) != "wavy.ox")
        return std::string(ONDRIX_EXAMPLES_DIR) + "/" + name;
    const int n = 12;
    std::string text = "group 1 wavy\n1 " + std::to_string((n + 1) * (n + 1)) + " " + std::to_string(2 * n * n) + "\n";
    char line[96];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            std::snprintf(line, sizeof line, "%d %d %.4f\n", i, j, 0.8 * std::sin(0.6 * i) * std::cos(0.4 * j));
            text += line;
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            std::snprintf(line, sizeof line, "3 %d %d %d\n3 %d %d %d\n", a, b, c, a, c, d);
            text += line;
        }
    return writeFile(dir, name, text);
}

// How two pictures of one size differ. Multisampled edges may differ (the
// window's buffer and a framebuffer object place their samples differently), so
// a pixel that differs by more than `tolerance` counts as an edge when each
// picture's value lies within the colours of the 3 x 3 pixels around it in the
// other one: an edge a little to one side, not a feature missing from either.
struct Difference {
    int largest = 0;      // largest channel difference
    int edgePixels = 0;   // pixels over the tolerance that are edges
    int otherPixels = 0;  // pixels over the tolerance that are not
};
Difference compare(const QImage& a, const QImage& b, int tolerance)
{
    auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
    // Whether pixel (x, y) of `from` lies within the 3 x 3 colours around it in `in`.
    auto within = [&](const QImage& from, const QImage& in, int x, int y) {
        for (int k = 0; k < 3; ++k) {
            int low = 255, high = 0;
            for (int v = std::max(0, y - 1); v <= std::min(in.height() - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(in.width() - 1, x + 1); ++u) {
                    low = std::min(low, channel(in.pixel(u, v), k));
                    high = std::max(high, channel(in.pixel(u, v), k));
                }
            const int value = channel(from.pixel(x, y), k);
            if (value < low - tolerance || value > high + tolerance)
                return false;
        }
        return true;
    };
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int m = 0;
            for (int k = 0; k < 3; ++k)
                m = std::max(m, std::abs(channel(a.pixel(x, y), k) - channel(b.pixel(x, y), k)));
            d.largest = std::max(d.largest, m);
            if (m > tolerance)
                ++(within(a, b, x, y) && within(b, a, x, y) ? d.edgePixels : d.otherPixels);
        }
    return d;
}

// Pixels that differ from the white background in the box [x0, x1) x [y0, y1).
int inkIn(const QImage& image, int x0, int x1, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

}  // namespace

// The same scene, modes, side files and orientation in the real window and in the
// snapshot, run without a display: the same picture, legend numbers included.
struct WindowCase {
    const char* name;
    const char* scene;
    std::vector<const char*> actions;  // View menu entries, in order
    std::vector<std::string> options;  // the same for the snapshot
    double degrees;                    // one trackball step about `axis`
    double axis[3];
    double zoom;
    const char* boundsFile;            // "IN.crvBounds" of the window, "" for none
    const char* clipping;              // "IN.Clipping" of both, "" for none
    const char* subst;                 // -subst of both, "" for none
};

class SnapshotEqualsWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(SnapshotEqualsWindow, PixelForPixel)
{
    const WindowCase& c = GetParam();
    WindowFixture w;
    userMinGiven = userMaxGiven = 0;
    if (*c.boundsFile)
        writeFile(w.dir, "IN.crvBounds", c.boundsFile);
    if (*c.clipping)
        writeFile(w.dir, "IN.Clipping", c.clipping);
    const std::string scene = scenePath(c.scene, w.dir);
    std::vector<std::string> args{scene};
    if (*c.subst)
        args.insert(args.end(), {"-subst", c.subst});
    w.openWithArgs(args);
    ASSERT_EQ(w.view()->width(), 700);
    ASSERT_EQ(w.view()->height(), 700);
    // One rotation step as a drag makes it, then the commands, so that the lines
    // are built for the final orientation, as the snapshot's are.
    rotating = true;
    rotationAngle = c.degrees / 1.5;
    for (int k = 0; k < 3; ++k)
        rotationAxis[k] = c.axis[k];
    w.grab();
    rotating = false;
    rotationAngle = 0;
    zoomFactor = float(c.zoom);
    for (const char* a : c.actions)
        w.action(a)->trigger();
    const QImage window = w.view()->viewImage();

    std::vector<std::string> snapshotArgs = c.options;
    char turn[64];
    std::snprintf(turn, sizeof turn, "%g,%g,%g:%g", c.axis[0], c.axis[1], c.axis[2], c.degrees);
    snapshotArgs.insert(snapshotArgs.end(), {"--turn", turn, "--zoom", std::to_string(c.zoom)});
    if (*c.subst)
        snapshotArgs.insert(snapshotArgs.end(), {"-subst", c.subst});
    snapshotArgs.insert(snapshotArgs.end(), {scene, "snapshot.png"});
    const ProgramRun run = runSnapshot(snapshotArgs, w.dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const QImage snapshot(QString::fromStdString(w.dir + "/snapshot.png"));
    ASSERT_EQ(snapshot.size(), window.size());
    const Difference d = compare(window, snapshot, 8);
    const int pixels = window.width() * window.height();
    EXPECT_LT(d.edgePixels, pixels / 20) << "largest difference " << d.largest;
    EXPECT_LE(d.otherPixels, pixels / 2000) << "largest difference " << d.largest;
    // The legend's numbers are bitmaps, not multisampled: the same pixels exactly.
    if (std::find(c.actions.begin(), c.actions.end(), std::string("actionCurva")) != c.actions.end()) {
        const QRect labels(609, 350, 91, 350);  // device x from 0.74, the lower half
        EXPECT_EQ(window.copy(labels), snapshot.copy(labels));
        EXPECT_GT(inkIn(snapshot, labels.left(), labels.right(), labels.top(), labels.bottom()), 400);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SnapshotEqualsWindow,
    testing::Values(
        WindowCase{"Shaded", "quad_hull_flaw.ox", {}, {}, -50, {1, 0, 0}, 1, "", "", ""},
        WindowCase{"CurvatureWithLegend", "quad_hull_flaw.ox", {"actionCurva"}, {"--mode", "curvature"}, -50,
                   {1, 0.2, 0}, 1, "", "", ""},
        WindowCase{"CurvatureNetBoundsZoom", "quad_sphere_band.ox", {"actionCurva", "actionMesh"},
                   {"--mode", "curvature,net", "--bounds", "-0.5:0.5"}, 30, {0, 1, 0}, 0.8,
                   "min: -0.5 max: 0.5\n", "", ""},
        WindowCase{"HighlightSubst", "tri_network.ox", {"actionHighlight"}, {"--mode", "highlight"}, 60, {1, 1, 0},
                   1, "", "", "3"},
        WindowCase{"Reflection", "quad_paraboloid.ox", {"actionRefline"}, {"--mode", "reflection"}, -30,
                   {1, 0, 0}, 1.3, "", "", ""},
        WindowCase{"NeedlesInSlabs", "quad_paraboloid.ox", {"actionCurvaNeedle"}, {"--mode", "shaded,needles"}, -60,
                   {1, 0, 0}, 1, "", "1\n1 0 0 0 0.05\n", ""},
        WindowCase{"MeshEdges", "wavy.ox", {"actionPolyMesh"}, {"--mode", "shaded,mesh"}, 45, {1, 1, 1}, 1, "", "",
                   ""},
        WindowCase{"MeshEdgesOnly", "wavy.ox", {"actionPolyPatch", "actionPolyMesh"}, {"--mode", "mesh"}, -70,
                   {1, 0, 0}, 1, "", "", ""}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });
