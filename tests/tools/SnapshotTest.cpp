#include <QAction>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/SectionDrawing.h"
#include "app/OXGLWidget.h"
#include "interrogation/ColourScale.h"
#include "scene/ViewState.h"
#include "tests/support/GridMesh.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// Runs a program in `cwd` with DISPLAY unset: the snapshot must need no X server.
ProgramRun runWithoutDisplay(const std::string& program, const std::vector<std::string>& args, const std::string& cwd)
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramRun run = runProgram(program, args, cwd, "", 120);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    return run;
}

ProgramRun runSnapshot(const std::vector<std::string>& args, const std::string& cwd)
{
    return runWithoutDisplay(SNAPSHOT_BINARY, args, cwd);
}

// A scene of the examples folder, or "wavy.ox": a polygon mesh of 12 x 12 quads
// (24 x 12 triangles) over a wavy height field, written by the test.
std::string scenePath(const char* name, const std::string& dir)
{
    if (std::string(name) != "wavy.ox")
        return std::string(ONDRIX_EXAMPLES_DIR) + "/" + name;
    const std::string text = "group 1 wavy\n" + gridMeshScene(13, 12, [](double x, double y) {
        return 0.8 * std::sin(0.6 * x) * std::cos(0.4 * y);
    });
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
    std::vector<const char*> sectionPlanes = {};  // View > Sections planes of the window ("y=0")
    bool combs = false;                           // and their combs
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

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
    for (const char* p : c.sectionPlanes) {
        SectionPlane plane;
        ASSERT_TRUE(parseAxisPlane(p, &plane));
        addSection(plane);
    }
    sectionCombsShown = c.combs;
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
    // The first section's red is in both pictures.
    if (!c.sectionPlanes.empty()) {
        int red = 0;
        for (int y = 0; y < snapshot.height(); ++y)
            for (int x = 0; x < snapshot.width(); ++x) {
                const QRgb p = snapshot.pixel(x, y);
                red += qRed(p) > 150 && qRed(p) > 2.5 * qGreen(p) && qBlue(p) < 90;
            }
        EXPECT_GT(red, 100);
    }
    // The legend's numbers are bitmaps, not multisampled: the same pixels exactly.
    if (std::find(c.actions.begin(), c.actions.end(), std::string("actionCurva")) != c.actions.end()) {
        const QRect labels(609, 350, 91, 350);  // device x from 0.74, the lower half
        EXPECT_EQ(window.copy(labels), snapshot.copy(labels));
        EXPECT_GT(inkIn(snapshot, labels.left(), labels.right(), labels.top(), labels.bottom()), 150);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SnapshotEqualsWindow,
    testing::Values(
        WindowCase{"Shaded", "quad_hull_flaw.ox", {}, {}, -50, {1, 0, 0}, 1, "", "", ""},
        WindowCase{"CurvatureWithLegend", "quad_hull_flaw.ox", {"actionCurva"}, {"--mode", "curvature"}, -50,
                   {1, 0.2, 0}, 1, "", "", ""},
        WindowCase{"CurvatureNetBoundsZoom", "quad_sphere_band.ox", {"actionCurva", "actionMesh"},
                   {"--mode", "curvature,net", "--bounds", "-0.5:0.5"}, 30, {0, 1, 0}, 0.7,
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
                   {1, 0, 0}, 1, "", "", ""},
        WindowCase{"SectionsWithCombs", "quad_paraboloid.ox", {}, {"--section", "y=0", "--section", "X = 0.3", "--combs"},
                   -60, {1, 0, 0}, 1, "", "", "", {"y=0", "X = 0.3"}, true},
        WindowCase{"MeshSection", "wavy.ox", {}, {"--section", "x=5", "--combs"}, -40, {1, 0, 0}, 1, "", "", "",
                   {"x=5"}, true},
        WindowCase{"MeshCurvature", "wavy.ox", {"actionCurva"}, {"--mode", "curvature"}, 40, {1, 0, 0}, 1, "", "",
                   ""},
        WindowCase{"Isophotes", "cad_filleted_block.step", {"actionIsophotes"}, {"--mode", "isophotes"}, -40,
                   {1, 0.5, 0}, 1, "", "", ""},
        WindowCase{"CurvatureBands", "quad_paraboloid.ox", {"actionCurvatureBands"}, {"--mode", "bands"}, -30,
                   {1, 0, 0}, 0.6, "", "", ""},
        WindowCase{"CurvatureOnBlack", "quad_hull_flaw.ox", {"actionBackgroundBlack", "actionCurva"},
                   {"--background", "black", "--mode", "curvature"}, -50, {1, 0.2, 0}, 1, "", "", ""},
        WindowCase{"ShadedOnTheGradient", "quad_paraboloid.ox", {"actionBackgroundGradient"},
                   {"--background", "gradient"}, -40, {1, 0, 0}, 1, "", "", ""}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// The analyses without the window: the draft for a pull between y and z with
// a threshold of 2 degrees (the walls along the pull vertical, those across
// it with draft or undercut), the minimum radius 3.5 of the block whose
// smallest radius is 3; their lines say what they found, their pictures show
// the analyses' colours.
TEST(SnapshotAnalyses, DraftAndMinimumRadiusFromTheCommandLine)
{
    const std::string dir = makeTempDir();
    const std::string block = std::string(ONDRIX_EXAMPLES_DIR) + "/cad_filleted_block.step";
    auto count = [](const QImage& image, auto test) {
        long n = 0;
        for (int y = image.height() / 6; y < image.height(); ++y)  // below the key
            for (int x = 0; x < image.width(); ++x)
                n += test(QColor(image.pixel(x, y)));
        return n;
    };
    ProgramRun run = runSnapshot({"--mode", "draft", "--pull", "0,1,1", "--threshold", "2", "--turn", "x:-50",
                                  "--turn", "y:60", block, "draft.png"},
                                 dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Draft angle: pull (0, 0.707107, 0.707107), threshold 2 degrees: "), std::string::npos)
        << run.out;
    const QImage draft(QString::fromStdString(dir + "/draft.png"));
    EXPECT_GT(count(draft, [](QColor c) { return c.red() > 200 && c.green() < 40; }), 500);   // undercut
    EXPECT_GT(count(draft, [](QColor c) { return c.red() > 200 && c.green() > 180 && c.blue() < 40; }), 200);
    EXPECT_GT(count(draft, [](QColor c) { return c.red() < 40 && c.green() > 140 && c.blue() < 40; }), 500);

    run = runSnapshot({"--mode", "min-radius", "--radius", "3.5", "--turn", "x:-50", block, "radius.png"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    long below = 0, total = 0;
    const size_t at = run.out.find("Minimum radius 3.5: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "Minimum radius 3.5: %ld of %ld samples below", &below, &total), 2);
    EXPECT_GT(below, 0);
    EXPECT_LT(below, total);
    const QImage radius(QString::fromStdString(dir + "/radius.png"));
    EXPECT_GT(count(radius, [](QColor c) { return c.red() > 200 && c.green() < 40 && c.blue() < 40; }), 300);

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--pull", "W"}, {"--pull", "0,0,0"}, {"--threshold", "0"},
                                               {"--radius", "-1"}, {"--mode", "draft,curvature"},
                                               {"--mode", "isophotes,bands"}}) {
        std::vector<std::string> args = bad;
        args.insert(args.end(), {block, "bad.png"});
        run = runSnapshot(args, dir);
        EXPECT_EQ(run.status, 2) << bad[1];
        EXPECT_NE(run.err.find("usage: ondrix-snapshot"), std::string::npos);
    }
}

// The three backgrounds: white, black, and the vertical grey gradient from 0.9
// at the top to 0.5 at the bottom, behind the scene.
TEST(SnapshotBackground, WhiteBlackAndTheGradient)
{
    const std::string dir = makeTempDir();
    const std::string scene = std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox";
    const struct {
        const char* name;
        int top, bottom;  // grey of the top and bottom rows, 0 .. 255
    } cases[] = {{"white", 255, 255}, {"black", 0, 0}, {"gradient", 229, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = std::string(c.name) + ".png";
        const ProgramRun run = runSnapshot({"--background", c.name, "--size", "100x100", scene, out}, dir);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const QImage picture(QString::fromStdString(dir + "/" + out));
        ASSERT_EQ(picture.size(), QSize(100, 100));
        for (int x : {0, 99}) {
            EXPECT_NEAR(qRed(picture.pixel(x, 0)), c.top, 2);
            EXPECT_NEAR(qBlue(picture.pixel(x, 0)), c.top, 2);
            EXPECT_NEAR(qGreen(picture.pixel(x, 99)), c.bottom, 2);
        }
    }
    const ProgramRun bad = runSnapshot({"--background", "blue", scene, "bad.png"}, dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad value \"blue\" for --background"), std::string::npos) << bad.err;
}

// Exit statuses and messages: 0 done, 1 a scene or picture that fails, 2 a bad
// command line with the usage text. Every run here has no DISPLAY.
TEST(SnapshotCommandLine, StatusesAndMessages)
{
    const std::string dir = makeTempDir();
    const std::string scene = std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox";
    writeFile(dir, "kind99.ox", "99 1 1\n");
    writeFile(dir, "empty.ox", "group 1 nothing\n");
    std::string degree41 = "3 41\n";
    for (int k = 0; k < 42 * 43 / 2; ++k)
        degree41 += std::to_string(k % 7) + " " + std::to_string(k % 5) + " 0\n";
    writeFile(dir, "degree41.ox", degree41);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // part of standard error ("" for none expected)
        const char* out;  // part of standard output
    } cases[] = {
        {{scene, "ok.png"}, 0, "", "Picture written: ok.png (700x700, "},
        {{"--size", "320x200", "--mode", "net", scene, "small.jpg"}, 0, "", "Picture written: small.jpg (320x200, "},
        {{"--help"}, 0, "", "usage: ondrix-snapshot [options] SCENE OUT.png"},
        {{"--version"}, 0, "", "ondrix-snapshot " ONDRIX_VERSION "\n"},
        {{"empty.ox", "empty.png"}, 1, "the scene empty.ox holds no patches: no picture written", ""},
        {{"missing.ox", "a.png"}, 1, "cannot read the scene missing.ox: File Not Found", ""},
        {{dir, "a.png"}, 1, "File might be nonexistent or unreadable.", ""},
        {{"kind99.ox", "a.png"}, 1, "Unknown patch_kind 99", ""},
        // Ends the viewer with status 0; a picture not written is a failure all the same.
        {{"degree41.ox", "a.png"}, 1, "cannot read the scene degree41.ox: The file cannot be shown. Patch 1 is a "
                                      "triangular patch of degree 41", ""},
        {{scene, "no-folder/a.png"}, 1, "cannot write no-folder/a.png: the folder", ""},
        {{scene, "a.xyz"}, 1, "no writer for the picture format \"xyz\"", ""},
        {{scene}, 2, "a scene and an output picture are needed\nusage: ", ""},
        {{"--mode", "shaded,glossy", scene, "a.png"}, 2, "unknown display mode \"glossy\"", ""},
        {{"--mode", "curvature,highlight", scene, "a.png"}, 2, "curvature, highlight and reflection exclude", ""},
        {{"--size", "0x10", scene, "a.png"}, 2, "bad value \"0x10\" for --size", ""},
        {{"--turn", "w:30", scene, "a.png"}, 2, "bad value \"w:30\" for --turn", ""},
        {{"--turn", "0,0,0:30", scene, "a.png"}, 2, "bad value", ""},
        {{"--zoom", "-1", scene, "a.png"}, 2, "bad value \"-1\" for --zoom", ""},
        {{"--bounds", "2:1", scene, "a.png"}, 2, "bad value \"2:1\" for --bounds", ""},
        {{"--bounds", "-1", scene, "a.png"}, 2, "bad value", ""},
        {{"--section", "w=1", scene, "a.png"}, 2, "bad value \"w=1\" for --section", ""},
        {{"--section", "x=", scene, "a.png"}, 2, "bad value \"x=\" for --section", ""},
        {{"--colour", "red", scene, "a.png"}, 2, "unknown option --colour", ""},
        {{scene, "a.png", "--zoom"}, 2, "option --zoom needs a value", ""},
        {{"--jobs", "2", scene, "a.png"}, 2, "--jobs goes with --out-dir", ""},
        // The View menu's scales and kinds: symmetric about 0 whatever the kind.
        {{"--mode", "curvature", "--scale", "symmetric", "--kind", "mean", scene, "s.png"}, 0, "",
         "Curvature bound: [-"},
        {{"--mode", "curvature", "--scale", "histogram", scene, "h.png"}, 0, "", "Picture written: h.png"},
        {{"--scale", "loud", scene, "a.png"}, 2, "bad value \"loud\" for --scale", ""},
        {{"--kind", "sharp", scene, "a.png"}, 2, "bad value \"sharp\" for --kind", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramRun run = runSnapshot(c.args, dir);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        if (c.status == 2)
            EXPECT_NE(run.err.find("usage: ondrix-snapshot"), std::string::npos);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/empty.png")));
    EXPECT_EQ(QImage(QString::fromStdString(dir + "/small.jpg")).size(), QSize(320, 200));
    EXPECT_EQ(QImageReader(QString::fromStdString(dir + "/small.jpg")).format(), "jpeg");
}

// --out-dir: one picture per scene, named after it, by workers on the machine's
// cores; a bad scene among good ones is reported and the rest are written.
TEST(SnapshotBatch, OneBadSceneAmongGoodOnes)
{
    const std::string dir = makeTempDir();
    const char* good[] = {"quad_paraboloid", "quad_sphere_band", "tri_network", "quad_hull_flaw"};
    std::vector<std::string> args{"--mode", "curvature", "--size", "200x150", "--out-dir", dir + "/pictures"};
    for (const char* name : good)
        args.push_back(std::string(ONDRIX_EXAMPLES_DIR) + "/" + name + ".ox");
    args.insert(args.begin() + 6, writeFile(dir, "broken.ox", "99 1 1\n"));
    args.push_back(dir + "/missing.ox");
    const ProgramRun run = runSnapshot(args, dir);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("4 of 6 pictures written to " + dir + "/pictures"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(dir + "/broken.ox failed (exit status 1)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Unknown patch_kind 99"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(dir + "/missing.ox failed (exit status 1)"), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/pictures/broken.png")));
    // Each picture is the one-scene run's.
    for (const char* name : good) {
        SCOPED_TRACE(name);
        const QImage batch(QString::fromStdString(dir + "/pictures/" + name + ".png"));
        ASSERT_EQ(batch.size(), QSize(200, 150));
        const std::string single = dir + "/" + name + ".png";
        ASSERT_EQ(runSnapshot({"--mode", "curvature", "--size", "200x150",
                               std::string(ONDRIX_EXAMPLES_DIR) + "/" + name + ".ox", single},
                              dir)
                      .status,
                  0);
        EXPECT_TRUE(batch == QImage(QString::fromStdString(single)));
    }
    // All good: status 0.
    EXPECT_EQ(runSnapshot({"--out-dir", dir + "/again", std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox"},
                          dir)
                  .status,
              0);
}

// Scenes whose names are alike still get a picture each: alike stems keep their
// extension, alike file names are numbered.
// One worker draws scene after scene in its one context, each picture the one
// of a run on that scene alone, whatever failed before it.
TEST(SnapshotBatch, OneWorkerDrawsSceneAfterScene)
{
    const std::string dir = makeTempDir();
    const std::string examples = std::string(ONDRIX_EXAMPLES_DIR) + "/";
    const std::vector<std::string> good = {examples + "quad_paraboloid.ox", examples + "tri_network.ox",
                                           examples + "quad_hull_flaw.ox", examples + "quad_sphere_band.ox"};
    for (const char* mode : {"curvature", "reflection"}) {
        SCOPED_TRACE(mode);
        const std::string out = dir + "/" + mode;
        std::vector<std::string> args{"--jobs", "1", "--mode", mode, "--size", "160x120", "--out-dir", out,
                                      good[0], writeFile(dir, "broken.ox", "99 1 1\n"), good[1],
                                      dir + "/missing.ox", good[2], good[3]};
        const ProgramRun run = runSnapshot(args, dir);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("4 of 6 pictures written to " + out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(dir + "/broken.ox failed (exit status 1)"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(dir + "/missing.ox failed (exit status 1)"), std::string::npos) << run.err;
        for (const std::string& scene : good) {
            const std::string name = scene.substr(scene.rfind('/') + 1, scene.size() - scene.rfind('/') - 4);
            SCOPED_TRACE(name);
            EXPECT_NE(run.out.find("Picture written: " + out + "/" + name + ".png"), std::string::npos) << run.out;
            const std::string single = dir + "/" + name + "-single.png";
            ASSERT_EQ(runSnapshot({"--mode", mode, "--size", "160x120", scene, single}, dir).status, 0);
            EXPECT_TRUE(QImage(QString::fromStdString(out + "/" + name + ".png")) ==
                        QImage(QString::fromStdString(single)));
        }
    }
}

// A worker killed in the middle of a scene (here by the test, as a crash
// would end it): that scene is reported with the signal, and a new worker
// draws the scenes after it.
TEST(SnapshotBatch, AKilledWorkerIsReplaced)
{
    const std::string dir = makeTempDir();
    // Slow enough to be drawing still when the kill comes: a mesh of 4 million triangles.
    const std::string slow = writeFile(dir, "slow.ox", "group 1 slow\n" + gridMeshScene(1400, 40, [](double x, double y) {
        return 0.3 * std::sin(x) * std::cos(y);
    }));
    const std::string examples = std::string(ONDRIX_EXAMPLES_DIR) + "/";
    // The batch in the background; its worker killed once it is there.
    const std::string script = std::string("'") + SNAPSHOT_BINARY + "' --jobs 1 --size 80x60 --out-dir pictures '" +
                               slow + "' '" + examples + "quad_paraboloid.ox' '" + examples +
                               "tri_network.ox' & batch=$!\n"
                               "for i in $(seq 400); do w=$(pgrep -P $batch); [ -n \"$w\" ] && break; sleep 0.05; done\n"
                               "sleep 0.2; kill -KILL $w\nwait $batch\n";
    const ProgramRun run = runWithoutDisplay("/bin/sh", {"-c", script}, dir);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(slow + " failed (signal 9)"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("2 of 3 pictures written"), std::string::npos) << run.out;
    for (const char* name : {"quad_paraboloid", "tri_network"})
        EXPECT_EQ(QImage(QString::fromStdString(dir + "/pictures/" + name + ".png")).size(), QSize(80, 60)) << name;
}

TEST(SnapshotBatch, AlikeNamesGetDistinctPictures)
{
    const std::string dir = makeTempDir();
    const std::string paraboloid = std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox";
    const std::string text = readFile(paraboloid);
    writeFile(dir, "quad_paraboloid.scene", text);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "/other")));
    writeFile(dir + "/other", "quad_paraboloid.ox", text);
    const ProgramRun run = runSnapshot({"--size", "120x90", "--out-dir", dir + "/pictures", paraboloid,
                                        dir + "/quad_paraboloid.scene", dir + "/other/quad_paraboloid.ox",
                                        std::string(ONDRIX_EXAMPLES_DIR) + "/tri_network.ox"},
                                       dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("4 of 4 pictures written"), std::string::npos) << run.out;
    for (const char* name : {"quad_paraboloid.ox.png", "quad_paraboloid.scene.png", "quad_paraboloid.ox-2.png",
                             "tri_network.png"})
        EXPECT_EQ(QImage(QString::fromStdString(dir + "/pictures/" + name)).size(), QSize(120, 90)) << name;
}

// A batch worker is this program at its own path: it finds "room.bmp" beside it
// as a single run does, so its reflection lines are the single run's. A
// sample count the renderer lowers is said once for the whole batch.
TEST(SnapshotBatch, WorkersSeeWhatASingleRunSees)
{
    const std::string dir = makeTempDir();
    const std::string scene = std::string(ONDRIX_EXAMPLES_DIR) + "/quad_sphere_band.ox";
    ASSERT_EQ(runSnapshot({"--mode", "reflection", "--size", "160x120", scene, "single.png"}, dir).status, 0);
    const ProgramRun batch = runSnapshot(
        {"--mode", "reflection", "--size", "160x120", "--out-dir", dir + "/pictures", scene}, dir);
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(QImage(QString::fromStdString(dir + "/pictures/quad_sphere_band.png")) ==
                QImage(QString::fromStdString(dir + "/single.png")));

    const ProgramRun many = runSnapshot({"--samples", "64", "--size", "80x60", "--out-dir", dir + "/many", scene,
                                         std::string(ONDRIX_EXAMPLES_DIR) + "/tri_network.ox"},
                                        dir);
    ASSERT_EQ(many.status, 0) << many.err;
    if (many.out.find(", 64 samples)") == std::string::npos) {
        const std::string warning = "ondrix-snapshot: warning: 64 samples per pixel asked for, the renderer gives ";
        const size_t first = many.err.find(warning);
        EXPECT_NE(first, std::string::npos) << many.err;
        EXPECT_EQ(many.err.find(warning, first + 1), std::string::npos) << many.err;
    }
}

// The OSMesa fallback draws the same picture as EGL.
TEST(SnapshotRenderer, OsMesaEqualsEgl)
{
    const std::string dir = makeTempDir();
    const std::string scene = std::string(ONDRIX_EXAMPLES_DIR) + "/tri_network.ox";
    for (const char* renderer : {"egl", "osmesa"}) {
        const ProgramRun run = runSnapshot(
            {"--renderer", renderer, "--mode", "curvature,net", "--turn", "x:-40", scene, std::string(renderer) + ".png"},
            dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(renderer == std::string("egl") ? ", EGL, 4 samples)" : ", OSMesa, 4 samples)"),
                  std::string::npos)
            << run.out;
    }
    EXPECT_TRUE(QImage(QString::fromStdString(dir + "/egl.png")) == QImage(QString::fromStdString(dir + "/osmesa.png")));
}

// The committed README pictures are what the current code draws: one rendered
// afresh by the script that made them.
TEST(SnapshotPictures, CommittedPictureIsFresh)
{
    const std::string dir = makeTempDir();
    setenv("ONDRIX_SNAPSHOT", SNAPSHOT_BINARY, 1);
    const ProgramRun script = runWithoutDisplay(
        "/bin/bash", {std::string(ONDRIX_SOURCE_DIR) + "/scripts/make-pictures.sh", dir, "curvature"}, dir);
    ASSERT_EQ(script.status, 0) << script.out << script.err;
    const QImage fresh(QString::fromStdString(dir + "/curvature.png"));
    const QImage committed(QString::fromStdString(std::string(ONDRIX_SOURCE_DIR) + "/docs/curvature.png"));
    ASSERT_EQ(fresh.size(), committed.size());
    const Difference d = compare(committed, fresh, 8);
    EXPECT_LE(d.edgePixels + d.otherPixels, fresh.width() * fresh.height() / 2000) << d.largest;
}
