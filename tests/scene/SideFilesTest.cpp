#include <unistd.h>

#include <QAction>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Needles.h"
#include "scene/SideFiles.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// A flat mesh square x in [-2, 2], y in [-1, 1] at z = 0, facing the viewer, and
// two vertices of no face at z = -50 and z = 50: a scene box of 4 x 2 x 100.
const char* const BoxScene =
    "1 6 2\n-2 -1 0\n2 -1 0\n2 1 0\n-2 1 0\n0 0 -50\n0 0 50\n3 0 1 2\n3 0 2 3\n";

// A bilinear tensor-product patch with a saddle: curvature to show.
const char* const SaddleScene = "4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n";

// What the start-up readers leave in force, back to the defaults of a fresh run.
void resetStartupState()
{
    userMin = userMax = 0;
    userMinGiven = userMaxGiven = 0;
    setCurvatureWeights(1, 0);
    clipPlaneCount = 0;
}

// Extent in pixels of the scene's square along the middle row and column of the
// last grab: the pixels that differ from the background in the corner.
struct Extent {
    int width = 0, height = 0;
};
Extent squareExtent(const WindowFixture& w)
{
    const QImage& image = w.lastImage();
    const WindowFixture::Rgb bg = w.pixel(0, 0);
    auto differs = [&](int x, int y) { return !nearColour(w.pixel(x, y), bg.r, bg.g, bg.b, 8); };
    Extent e;
    for (int x = 0; x < image.width(); ++x)
        e.width += differs(x, image.height() / 2);
    for (int y = 0; y < image.height(); ++y)
        e.height += differs(image.width() / 2, y);
    return e;
}

std::string captured()
{
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Runs readClippingPlanes on a file of this text in a fresh directory.
std::string readPlanes(const std::string& text)
{
    std::string path = writeFile(makeTempDir(), "IN.Clipping", text);
    testing::internal::CaptureStdout();
    readClippingPlanes(path.c_str());
    return captured();
}

// Runs readCurvatureBounds in a fresh working directory holding "IN.crvBounds".
std::string readBounds(const std::string& text)
{
    std::string dir = makeTempDir();
    writeFile(dir, "IN.crvBounds", text);
    char previous[PATH_MAX];
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStdout();
    readCurvatureBounds();
    std::string out = captured();
    EXPECT_EQ(chdir(previous), 0);
    return out;
}

}  // namespace

// ---- "ViewSize.in"

TEST(ViewSizeProgram, FileHoldingFivePrintsTheManualSize)
{
    std::string dir = makeTempDir();
    writeFile(dir, "box.ox", BoxScene);
    writeFile(dir, "ViewSize.in", "5\n");
    ProgramRun run = runOndrix({"box.ox"}, dir, LoadDoneMarker);
    EXPECT_NE(run.out.find("\nManual Viewing Size: 5.000000\n\nDone. time used: "), std::string::npos) << run.out;

    // Without the file nothing is printed; a file without a number changes nothing either.
    for (const char* content : {static_cast<const char*>(nullptr), "", "abc", "0", "-3"}) {
        std::string other = makeTempDir();
        writeFile(other, "box.ox", BoxScene);
        if (content)
            writeFile(other, "ViewSize.in", content);
        ProgramRun plain = runOndrix({"box.ox"}, other, LoadDoneMarker);
        EXPECT_NE(plain.out.find(LoadDoneMarker), std::string::npos) << plain.out;
        EXPECT_EQ(plain.out.find("Manual Viewing Size"), std::string::npos) << (content ? content : "no file");
    }
}

// The view is viewSize high on each side of the centre, whatever the window's shape:
// the 2 units of the square's height fill H / viewSize pixels.
TEST(ViewSizeWindow, ComputedFromXAndYOnlyOrReadAtEveryLoad)
{
    resetStartupState();
    WindowFixture w;
    w.openScene(BoxScene, "box.ox");
    EXPECT_EQ(viewSize, 4.0f);  // the z extent of 100 does not count
    EXPECT_EQ(depthNear, -4.0f);
    EXPECT_EQ(depthFar, 4.0f);
    EXPECT_EQ(sceneCentre[2], 0.0f);
    w.grab();
    const int H = w.lastImage().height();
    Extent e = squareExtent(w);
    EXPECT_NEAR(e.height, H / 4.0, 2);
    EXPECT_NEAR(e.width, H / 2.0, 2);

    writeFile(w.dir, "ViewSize.in", "5\n");
    testing::internal::CaptureStdout();
    w.load(w.dir + "/box.ox");
    EXPECT_NE(captured().find("Manual Viewing Size: 5.000000\n"), std::string::npos);
    EXPECT_EQ(viewSize, 5.0f);
    EXPECT_EQ(depthNear, -5.0f);
    EXPECT_EQ(depthFar, 5.0f);
    w.grab();
    e = squareExtent(w);
    EXPECT_NEAR(e.height, H / 5.0, 2);
    EXPECT_NEAR(e.width, 2 * H / 5.0, 2);

    // Read again by the next load; an empty file keeps the size in force.
    writeFile(w.dir, "ViewSize.in", "2.5 junk\n");
    testing::internal::CaptureStdout();
    w.load(w.dir + "/box.ox");
    EXPECT_NE(captured().find("Manual Viewing Size: 2.500000\n"), std::string::npos);
    w.grab();
    EXPECT_NEAR(squareExtent(w).height, H / 2.5, 2);
    writeFile(w.dir, "ViewSize.in", "");
    w.load(w.dir + "/box.ox");
    EXPECT_EQ(viewSize, 2.5f);
}

// A NaN or infinite size once left nothing to see; such a size is the scene's.
TEST(ViewSizeWindow, NonFiniteSizeGivesWayToTheScenes)
{
    resetStartupState();
    WindowFixture w;
    for (const char* size : {"nan\n", "1e39\n", "-inf"}) {
        SCOPED_TRACE(size);
        writeFile(w.dir, "ViewSize.in", size);
        testing::internal::CaptureStdout();
        if (!w.window())
            w.openScene(BoxScene, "box.ox");
        else
            w.load(w.dir + "/box.ox");
        std::string out = captured();
        EXPECT_NE(out.find("Warning: the size in ViewSize.in is not a finite number; the size of the scene is used \n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("Manual Viewing Size"), std::string::npos);
        EXPECT_EQ(viewSize, 4.0f);
        w.grab();
        EXPECT_NEAR(squareExtent(w).height, w.lastImage().height() / 4.0, 2);
    }
}

// ---- "IN.crvBounds"

TEST(CurvatureBoundsFile, KeywordsNumbersAndTheFormatMessage)
{
    const char* const Format = "File IN.crvBounds has incorret format.\n";
    struct Case {
        const char* text;
        const char* out;
        int minGiven, maxGiven;
        double min, max, weightGauss, weightMean;
    } cases[] = {
        {"min: -0.5\nmax: 2\n", "", 1, 1, -0.5, 2, 1, 0},
        {"ratio: 2 1\n", "", 0, 0, 0, 0, 2, 1},
        {"min: -0.5\nmax: 2\nratio: 1 0.25\n", "", 1, 1, -0.5, 2, 1, 0.25},
        {"min: 1 min: 3 max: 4 max: 5", "", 1, 1, 3, 5, 1, 0},  // the last one wins
        {"Min: 1 max 2 minimum: 3 # note\n", "", 0, 0, 0, 0, 1, 0},  // not keywords
        {"min: abc\n", Format, 1, 0, 0, 0, 1, 0},
        {"max: 2\nmin: 7x\n", "", 1, 1, 7, 2, 1, 0},  // a number followed by a word
        {"min: -1 max: 2 min: abc max: 7\n", Format, 1, 1, -1, 2, 1, 0},  // stops at the fault
        {"max:", Format, 0, 1, 0, 0, 1, 0},
        {"ratio: 2\n", Format, 0, 0, 0, 0, 2, 0},
        {"ratio: 3 4\nratio: 5\n", Format, 0, 0, 0, 0, 5, 4},
        {"ratio: 3 4\nratio: x\n", Format, 0, 0, 0, 0, 3, 4},
        {"", "", 0, 0, 0, 0, 1, 0},
        // A NaN or infinite bound once blanked the map and made the legend read
        // "-nan": it is left out with a warning.
        {"min: nan\nmax: 2\n", "Warning: IN.crvBounds: min: nan is not a finite number, ignored \n", 0, 1, 0, 2, 1, 0},
        {"min: 1 min: -inf\n", "Warning: IN.crvBounds: min: -inf is not a finite number, ignored \n", 1, 0, 1, 0, 1,
         0},
        {"max: 1e999\n", "Warning: IN.crvBounds: max: inf is not a finite number, ignored \n", 0, 0, 0, 0, 1, 0},
        {"ratio: 2 1 ratio: nan 3\n", "Warning: IN.crvBounds: ratio: nan 3 are not finite numbers, ignored \n", 0, 0,
         0, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        resetStartupState();
        EXPECT_EQ(readBounds(c.text), c.out);
        EXPECT_EQ(userMinGiven, c.minGiven);
        EXPECT_EQ(userMaxGiven, c.maxGiven);
        EXPECT_EQ(userMin, c.min);
        EXPECT_EQ(userMax, c.max);
        EXPECT_EQ(weightGauss, c.weightGauss);
        EXPECT_EQ(weightMean, c.weightMean);
    }
    resetStartupState();
}

// With non-finite bounds in the file the map takes the tracked range and shows
// its colours.
TEST(CurvatureBoundsWindow, NonFiniteBoundsLeaveTheTrackedRange)
{
    resetStartupState();
    WindowFixture w;
    writeFile(w.dir, "IN.crvBounds", "min: nan\nmax: inf\n");
    w.openScene(SaddleScene);
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    captured();
    EXPECT_EQ(boundLow, curvatureMin[GaussCurvature]);
    EXPECT_EQ(boundHigh, curvatureMax[GaussCurvature]);
    EXPECT_LT(boundLow, boundHigh);
    w.grab();
    const WindowFixture::Rgb centre = w.centrePixel();
    EXPECT_FALSE(nearColour(centre, 255, 255, 255, 10)) << centre.r << " " << centre.g << " " << centre.b;
    resetStartupState();
}

TEST(CurvatureBoundsFile, WordsLongerThanTheBufferAreSkipped)
{
    resetStartupState();
    std::string out = readBounds(std::string(5000, 'x') + " max: 3\n" + std::string(300, 'y') + "\nmin: -1\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(userMaxGiven, 1);
    EXPECT_EQ(userMax, 3);
    EXPECT_EQ(userMinGiven, 1);
    EXPECT_EQ(userMin, -1);
    resetStartupState();

    std::string dir = makeTempDir();
    writeFile(dir, "IN.crvBounds", std::string(100000, 'z') + " ratio: 2 1\n");
    writeFile(dir, "box.ox", BoxScene);
    ProgramRun run = runOndrix({"box.ox"}, dir, LoadDoneMarker);
    EXPECT_NE(run.out.find(LoadDoneMarker), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.out.find("incorret"), std::string::npos);
}

TEST(CurvatureBoundsProgram, FormatMessageAtStartUp)
{
    std::string dir = makeTempDir();
    writeFile(dir, "box.ox", BoxScene);
    writeFile(dir, "IN.crvBounds", "min: abc\n");
    ProgramRun run = runOndrix({"box.ox"}, dir, LoadDoneMarker);
    EXPECT_EQ(run.out.rfind("File IN.crvBounds has incorret format.\nreading patch.. \n", 0), 0u) << run.out;

    writeFile(dir, "IN.crvBounds", "ratio: 2 1\nmin: -0.5 max: 2\n");
    run = runOndrix({"box.ox"}, dir, LoadDoneMarker);
    EXPECT_EQ(run.out.rfind("reading patch.. \n", 0), 0u) << run.out;
}

// The manual bound shows in the bound line of the next curvature toggle.
TEST(CurvatureBoundsWindow, ManualBoundInForceAtTheCurvatureToggle)
{
    struct Case {
        const char* file;
        const char* boundLine;  // the start of it
        double low;
    } cases[] = {
        {"min: -0.5 max: 2\n", "Curvature bound: [-0.5000000000 .. 2.0000000000] \n", -0.5},
        {"min: abc\n", "Curvature bound: [0.0000000000 .. ", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        resetStartupState();
        WindowFixture w;
        writeFile(w.dir, "IN.crvBounds", c.file);
        w.openScene(SaddleScene);
        testing::internal::CaptureStdout();
        w.action("actionCurva")->trigger();
        std::string out = captured();
        EXPECT_EQ(out.rfind(c.boundLine, 0), 0u) << out;
        EXPECT_EQ(boundLow, c.low);
    }
    // "ratio:" alone leaves the bound to the tracked range.
    resetStartupState();
    WindowFixture w;
    writeFile(w.dir, "IN.crvBounds", "ratio: 2 1\n");
    w.openScene(SaddleScene);
    EXPECT_EQ(weightGauss, 2);
    EXPECT_EQ(weightMean, 1);
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    captured();
    EXPECT_EQ(boundLow, curvatureMin[GaussCurvature]);
    EXPECT_EQ(boundHigh, curvatureMax[GaussCurvature]);
    EXPECT_LT(boundLow, 0);  // the saddle's K is negative
    resetStartupState();
}

// ---- "IN.Clipping"

TEST(ClippingPlanesFile, CommentsCountAndNormalisedPlanes)
{
    const char* const plain = "2\n0 0 1 0 0.1\n1 0 0 2 0.05\n";
    for (const char* text : {plain, "# two sections\n2\n0 0 1 0 0.1\n1 0 0 2 0.05\n",
                             "\n\t# two sections\n  \n:: # more\n#\n\n 2\n0 0 1 0 0.1\n1 0 0 2 0.05",
                             "# a comment ending in CR LF\r\n2 0 0 1 0 0.1 1 0 0 2 0.05"}) {
        SCOPED_TRACE(text);
        clipPlaneCount = 0;
        EXPECT_EQ(readPlanes(text), "done reading clipping planes. (2)\n");
        ASSERT_EQ(clipPlaneCount, 2);
        const double expected[2][5] = {{0, 0, 1, 0, 0.1}, {1, 0, 0, 2, 0.05}};
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(clipPlanes[4 * i + k], expected[i][k]) << i << " " << k;
            EXPECT_EQ(clipWidths[i], expected[i][4]);
        }
    }

    struct Plane {
        const char* line;
        double a, b, c, d, w;
    } planes[] = {
        {"0 0 2 4 1", 0, 0, 1, 2, 1},  // the plane z = 2, half-width 1 as read
        {"3 4 0 10 0.5", 0.6, 0.8, 0, 2, 0.5},
        {"0 0 0 7 2", 0, 0, 0, 7, 2},  // a zero normal is stored as read
        {"0 -0.5 0 1 0.25", 0, -1, 0, 2, 0.25},
    };
    for (const Plane& p : planes) {
        SCOPED_TRACE(p.line);
        EXPECT_EQ(readPlanes(std::string("1\n") + p.line + "\n"), "done reading clipping planes. (1)\n");
        ASSERT_EQ(clipPlaneCount, 1);
        EXPECT_DOUBLE_EQ(clipPlanes[0], p.a);
        EXPECT_DOUBLE_EQ(clipPlanes[1], p.b);
        EXPECT_DOUBLE_EQ(clipPlanes[2], p.c);
        EXPECT_DOUBLE_EQ(clipPlanes[3], p.d);
        EXPECT_EQ(clipWidths[0], p.w);
    }
    clipPlaneCount = 0;
}

// Counts that give fewer planes than they say, or none.
TEST(ClippingPlanesFile, ShortFilesAndBadCounts)
{
    struct Case {
        const char* text;
        const char* out;
        int count;
    } cases[] = {
        {"3\n0 0 1 0 0.1\n1 0 0 2 0.05\n", "", 2},            // the complete planes, silently
        {"2\n0 0 1 0 0.1\n1 0 0 2\n", "", 1},                 // a cut plane line
        {"2\n0 0 1 0 0.1\n# comment\n1 0 0 2 0.05\n", "", 1},  // no comment after the count
        {"0\n0 0 1 0 0.1\n", "done reading clipping planes. (0)\n", 0},
        {"", "", 0},
        {"# only a comment", "", 0},
        {"abc\n0 0 1 0 0.1\n", "", 0},
        // A negative count means no planes, in the closing line too.
        {"-3\n0 0 1 0 0.1\n", "done reading clipping planes. (0)\n", 0},
        // Counts beyond any memory: the arrays grow with the planes actually there.
        {"2147483647\n0 0 1 0 0.1\n", "", 1},
        {"99999999999999\n0 0 1 0 0.1\n1 0 0 2 0.05\n", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clipPlaneCount = 7;
        EXPECT_EQ(readPlanes(c.text), c.out);
        EXPECT_EQ(clipPlaneCount, c.count);
        if (c.count >= 1) {
            EXPECT_EQ(clipPlanes[2], 1);
            EXPECT_EQ(clipWidths[0], 0.1);
        }
    }
    // Many planes: the growing arrays keep every one.
    std::string many = "1000\n";
    for (int i = 0; i < 1000; ++i)
        many += "0 0 1 " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
    EXPECT_EQ(readPlanes(many), "done reading clipping planes. (1000)\n");
    ASSERT_EQ(clipPlaneCount, 1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(clipPlanes[4 * i + 3], i);
        ASSERT_EQ(clipWidths[i], i + 1);
    }
    clipPlaneCount = 0;
    testing::internal::CaptureStdout();
    readClippingPlanes("/nonexistent/IN.Clipping");
    EXPECT_EQ(captured(), "");
    EXPECT_EQ(clipPlaneCount, 0);
}

TEST(ClippingPlanesProgram, ClosingLineAtStartUp)
{
    struct Case {
        const char* text;
        const char* start;  // how standard output starts
    } cases[] = {
        {"# two sections\n\n2\n0 0 1 0 0.1\n1 0 0 2 0.05\n", "done reading clipping planes. (2)\nreading patch.. \n"},
        {"-5\n", "done reading clipping planes. (0)\nreading patch.. \n"},
        {"3\n0 0 1 0 0.1\n", "reading patch.. \n"},
        {"2147483647\n0 0 2 4 1\n", "reading patch.. \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string dir = makeTempDir();
        writeFile(dir, "box.ox", BoxScene);
        writeFile(dir, "IN.Clipping", c.text);
        ProgramRun run = runOndrix({"box.ox"}, dir, LoadDoneMarker);
        EXPECT_EQ(run.out.rfind(c.start, 0), 0u) << run.out;
        EXPECT_NE(run.out.find(LoadDoneMarker), std::string::npos) << run.err;
    }
}
