// CAD and mesh files opened in the real window: what the pixels show.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include <QAction>
#include <algorithm>
#include <QImage>
#include <cmath>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "interrogation/ColourScale.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// Pixel (column, row from the top) of the scene point (x, y) in the view as
// loaded: orientation identity, so x and y are the eye's.
QPoint pixelOf(double x, double y)
{
    const double aspect = double(windowWidth) / windowHeight;
    const double ex = zoomFactor * (x - sceneCentre[0]), ey = zoomFactor * (y - sceneCentre[1]);
    const double left = panX - viewSize * aspect, right = panX + viewSize * aspect;
    const double bottom = panY - viewSize, top = panY + viewSize;
    return QPoint(int(std::floor((ex - left) / (right - left) * windowWidth)),
                  int(std::floor((top - ey) / (top - bottom) * windowHeight)));
}

bool isBackground(const QImage& image, double x, double y)
{
    const QPoint p = pixelOf(x, y);
    return image.pixel(p) == qRgb(255, 255, 255);
}

// Points on the circle of radius r about the origin that show the background
// (expectBackground) or do not.
int circlePointsAgainst(const QImage& image, double r, bool expectBackground)
{
    int wrong = 0;
    for (int k = 0; k < 720; ++k) {
        const double a = 2 * M_PI * k / 720;
        if (isBackground(image, r * std::cos(a), r * std::sin(a)) != expectBackground)
            ++wrong;
    }
    return wrong;
}

// Pixels that differ by more than `tolerance` in a channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

int surfacePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

}  // namespace

// The hole of a plate and the rim of a disc cut from a dome, seen from above:
// the cut edge lies within a few hundredths of the boundary (a sample cell is
// 0.31 wide here), so the edge is the face's, not the cells'.
TEST(ImportWindow, HolesAreOpenAndTrimmedEdgesFollowTheBoundary)
{
    WindowFixture w;
    w.openWithArgs({});
    ASSERT_TRUE(writeStepFile({{"plate", makePlateWithHole(10, 3)}}, w.dir + "/plate.step"));
    ASSERT_TRUE(writeStepFile({{"disc", makeTrimmedDisc(10, 3.5)}}, w.dir + "/disc.stp"));

    w.load(w.dir + "/plate.step");
    ASSERT_TRUE(w.modals.seen.empty());
    QImage plate = w.grab();
    EXPECT_TRUE(isBackground(plate, 0, 0));
    EXPECT_EQ(circlePointsAgainst(plate, 2.92, true), 0);   // inside the hole
    EXPECT_EQ(circlePointsAgainst(plate, 3.08, false), 0);  // on the plate
    EXPECT_EQ(circlePointsAgainst(plate, 4.9, false), 0);
    EXPECT_TRUE(isBackground(plate, 5.2, 0));

    w.load(w.dir + "/disc.stp");
    ASSERT_TRUE(w.modals.seen.empty());
    QImage disc = w.grab();
    EXPECT_EQ(circlePointsAgainst(disc, 3.42, false), 0);
    EXPECT_EQ(circlePointsAgainst(disc, 3.58, true), 0);
    EXPECT_EQ(circlePointsAgainst(disc, 4.5, true), 0);
    EXPECT_EQ(circlePointsAgainst(disc, 1.0, false), 0);
}

// One model written as STEP and as IGES: the same patches and the same
// picture, shaded and with highlight lines.
TEST(ImportWindow, StepAndIgesOfOneModelShowTheSamePicture)
{
    WindowFixture w;
    w.openWithArgs({});
    const std::vector<NamedShape> block = {{"block", makeFilletedBox(20, 14, 10, 2, 3)}};
    ASSERT_TRUE(writeStepFile(block, w.dir + "/block.step"));
    ASSERT_TRUE(writeIgesFile(block, w.dir + "/block.igs"));
    std::vector<QImage> shaded, lines;
    for (const char* name : {"/block.step", "/block.igs"}) {
        w.load(w.dir + name);
        ASSERT_TRUE(w.modals.seen.empty()) << name;
        EXPECT_EQ(patchCount, 29) << name;
        shaded.push_back(w.grab());
        w.action("actionHighlight")->trigger();
        lines.push_back(w.grab());
    }
    EXPECT_GT(surfacePixels(shaded[0]), 50000);
    EXPECT_LT(differingPixels(shaded[0], shaded[1], 8), 20);
    EXPECT_LT(differingPixels(lines[0], lines[1], 8), 20);
}

// The same torus as OBJ, binary STL and binary PLY: the same picture.
TEST(ImportWindow, MeshFormatsOfOneModelShowTheSamePicture)
{
    WindowFixture w;
    w.openWithArgs({});
    const ImportedMesh torus = torusMesh(5, 1.5, 40, 20, true);
    ASSERT_TRUE(writeObjFile(torus, w.dir + "/torus.obj"));
    ASSERT_TRUE(writeStlFile(torus, w.dir + "/torus.stl", true));
    ASSERT_TRUE(writePlyFile(torus, w.dir + "/torus.ply", true));
    std::vector<QImage> pictures;
    for (const char* name : {"/torus.obj", "/torus.stl", "/torus.ply"}) {
        w.load(w.dir + name);
        ASSERT_TRUE(w.modals.seen.empty()) << name;
        ASSERT_EQ(patchCount, 1) << name;
        pictures.push_back(w.grab());
    }
    EXPECT_GT(surfacePixels(pictures[0]), 50000);
    EXPECT_TRUE(isBackground(pictures[0], 0, 0));  // the torus's hole
    EXPECT_EQ(differingPixels(pictures[0], pictures[1], 2), 0);
    EXPECT_EQ(differingPixels(pictures[0], pictures[2], 2), 0);
}

namespace {

// Bytes no reader takes for its format, the same in every run.
std::string garbage()
{
    std::string text = "not a model \x01\x02\xff\xfe";
    unsigned state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        text.push_back(char(state >> 16));
    }
    return text;
}

std::string cut(const std::string& path, double fraction)
{
    const std::string text = readFile(path);
    return text.substr(0, size_t(fraction * text.size()));
}

}  // namespace

// Empty, cut and garbage files of every format, and a STEP file without a
// surface: the load box with the reader's reason below its usual line, and
// the previous scene stays on screen. A good file afterwards loads.
TEST(ImportWindow, BadFilesOfEveryFormatKeepThePreviousScene)
{
    WindowFixture w;
    const std::string dir = makeTempDir();
    const ImportedMesh torus = torusMesh(5, 1.5, 16, 8, true);
    ASSERT_TRUE(writeStepFile({{"block", makeFilletedBox(20, 14, 10, 2, 3)}}, dir + "/good.step"));
    ASSERT_TRUE(writeIgesFile({{"block", makeFilletedBox(20, 14, 10, 2, 3)}}, dir + "/good.igs"));
    ASSERT_TRUE(writeBrepFile(makeFilletedBox(20, 14, 10, 2, 3), dir + "/good.brep"));
    ASSERT_TRUE(writeObjFile(torus, dir + "/good.obj"));
    ASSERT_TRUE(writeStlFile(torus, dir + "/good.stl", false));
    ASSERT_TRUE(writePlyFile(torus, dir + "/good.ply", false));
    ASSERT_TRUE(writeStepFile({{"wire", BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 2, 3)).Shape()}},
                              dir + "/no-surface.step"));
    struct Case {
        std::string name, text;
    };
    std::vector<Case> cases;
    for (const char* extension : {"step", "igs", "brep", "obj", "stl", "ply"}) {
        const std::string good = dir + "/good." + extension;
        cases.push_back({std::string("empty.") + extension, ""});
        // An OBJ file has no end: cut inside its vertices, so that no face is left.
        cases.push_back({std::string("cut.") + extension, cut(good, extension == std::string("obj") ? 0.2 : 0.6)});
        cases.push_back({std::string("garbage.") + extension, garbage()});
    }
    w.openScene(readFile(dir + "/good.obj"), "start.obj");
    ASSERT_TRUE(w.modals.seen.empty());
    const QImage before = w.grab();
    const int patchesBefore = patchCount;
    auto expectRefused = [&](const std::string& path) {
        SCOPED_TRACE(path);
        w.modals.seen.clear();
        w.load(path);
        ASSERT_EQ(w.modals.seen.size(), 1u);
        // The box names the format by the extension.
        const std::map<std::string, std::string> formats = {{"step", "STEP"}, {"igs", "IGES"}, {"brep", "BREP"},
                                                            {"obj", "OBJ"},   {"stl", "STL"},  {"ply", "PLY"}};
        EXPECT_EQ(w.modals.seen[0].text,
                  "Loading the " + formats.at(path.substr(path.rfind('.') + 1)) + " file \"" + path + "\"");
        const std::string usual = "File might be nonexistent or unreadable.\n";
        EXPECT_EQ(w.modals.seen[0].informative.substr(0, usual.size()), usual);
        EXPECT_GT(w.modals.seen[0].informative.size(), usual.size() + 10);
        EXPECT_EQ(patchCount, patchesBefore);
        EXPECT_TRUE(w.grab() == before);
    };
    for (const Case& c : cases)
        expectRefused(writeFile(dir, c.name, c.text));
    expectRefused(dir + "/no-surface.step");
    EXPECT_NE(w.modals.seen[0].informative.find("holds no surfaces"), std::string::npos);

    w.modals.seen.clear();
    w.load(dir + "/good.brep");
    EXPECT_TRUE(w.modals.seen.empty());
    EXPECT_EQ(patchCount, 29);
}

// An assembly of 18 solids: 18 groups, every one opaque in a colour of its
// own beside its neighbours (the 10th and 11th too, which a scene file would
// draw in random materials and transparent); the scene file that
// ondrix-convert's writer makes of it keeps them plain.
TEST(ImportWindow, AssemblyPartsTakeDistinctOpaqueColours)
{
    WindowFixture w;
    std::vector<NamedShape> boxes;
    for (int k = 0; k < 18; ++k)
        boxes.push_back({"", makeFilletedBox(1, 4, 1, 0.1, 0, 1.5 * k, 0)});
    const std::string path = w.dir + "/row.step";
    ASSERT_TRUE(writeStepFile(boxes, path));
    w.openWithArgs({path});
    ASSERT_EQ(groupCount, 18);
    const QImage image = w.grab();
    QRgb last = 0;
    for (int g = 1; g <= 18; ++g) {
        SCOPED_TRACE(g);
        EXPECT_NE(groupMaterial[g], 10);
        EXPECT_NE(groupMaterial[g], 11);
        // The top face's middle: lit in the group's colour, nothing of the background through it.
        const QRgb p = image.pixel(pixelOf(1.5 * (g - 1) + 0.5, 2));
        EXPECT_NE(p, qRgb(255, 255, 255));
        if (g > 1) {
            const int difference = std::max({std::abs(qRed(p) - qRed(last)), std::abs(qGreen(p) - qGreen(last)),
                                             std::abs(qBlue(p) - qBlue(last))});
            EXPECT_GT(difference, 40) << std::hex << p << " " << last;
        }
        last = p;
    }
    // Reading it again gives the same colours: the palette is fixed.
    const QImage again = (w.load(path), w.grab());
    EXPECT_EQ(again, image);
}

// A gentle dome (a paraboloid, K from 5.9e-4 to 6.25e-4) beside a small
// sphere of 10^4 times its curvature and 2 % of the area: the robust bound
// would leave the whole dome in the lowest colour band, so the import opens
// with the Histogram scale, and the dome shows all five colours of the ramp.
TEST(ImportWindow, SmallSpikeOfCurvatureLeavesTheMainSurfaceColoured)
{
    WindowFixture w;
    const double a = 0.0125;  // z = a (x^2 + y^2) over [-5, 5]^2
    TColgp_Array2OfPnt poles(1, 3, 1, 3);
    const double X[3] = {-5, 0, 5}, XX[3] = {25, -25, 25};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            poles.SetValue(i + 1, j + 1, gp_Pnt(X[i], X[j], a * (XX[i] + XX[j])));
    const TopoDS_Face dome = BRepBuilderAPI_MakeFace(new Geom_BezierSurface(poles), 1e-7).Face();
    const std::string path = w.dir + "/dome.step";
    ASSERT_TRUE(writeStepFile({{"dome", dome}, {"stem", makeSphere(0.4, 7, 0, 0)}}, path));
    w.openWithArgs({path});
    EXPECT_EQ(scaleMode, HistogramScale);
    EXPECT_TRUE(w.action("actionScaleHistogram")->isChecked());
    w.action("actionCurva")->trigger();
    const QImage image = w.grab();
    int counts[RampStopCount] = {0};
    int total = 0;
    for (double x = -4.5; x <= 2; x += 0.1)
        for (double y = -4.5; y <= 4.5; y += 0.1) {
            const QRgb p = image.pixel(pixelOf(x, y));
            int nearest = 0;
            double best = 1e9;
            for (int k = 0; k < RampStopCount; ++k) {
                const double dr = qRed(p) - 255 * rampColours[k][0], dg = qGreen(p) - 255 * rampColours[k][1],
                             db = qBlue(p) - 255 * rampColours[k][2];
                const double d = dr * dr + dg * dg + db * db;
                if (d < best) {
                    best = d;
                    nearest = k;
                }
            }
            ++counts[nearest];
            ++total;
        }
    for (int k = 0; k < RampStopCount; ++k)
        EXPECT_GT(counts[k], total / 100) << "colour " << k;
}

// A closed mesh wound inwards (every face clockwise seen from outside) is
// turned outwards on import, with one line, and shows the picture of the same
// mesh wound outwards; View > Flip Normals then shows its back, grey-blue, and
// flipping again the front.
TEST(ImportWindow, InwardWoundClosedMeshShowsItsFront)
{
    WindowFixture w;
    w.openWithArgs({});
    const ImportedMesh outward = torusMesh(5, 1.5, 40, 20, true);
    ImportedMesh inward = outward;
    size_t at = 0;
    for (int n : inward.faceSizes) {
        std::reverse(inward.corners.begin() + long(at), inward.corners.begin() + long(at) + n);
        at += size_t(n);
    }
    ASSERT_TRUE(writePlyFile(outward, w.dir + "/outward.ply", true));
    ASSERT_TRUE(writePlyFile(inward, w.dir + "/inward.ply", true));
    testing::internal::CaptureStdout();
    w.load(w.dir + "/outward.ply");
    const QImage front = w.grab();
    std::string out = capturedStdout();
    EXPECT_EQ(out.find("point inwards"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    w.load(w.dir + "/inward.ply");
    out = capturedStdout();
    EXPECT_NE(out.find("Note: mesh 1 (group \"mesh 1\") is closed and its faces point inwards; they are turned to "
                       "point outwards \n"),
              std::string::npos)
        << out;
    EXPECT_EQ(differingPixels(w.grab(), front, 2), 0);

    w.action("actionFlipNormals")->trigger();
    EXPECT_EQ(normalsFlipped, 1);
    EXPECT_TRUE(w.action("actionFlipNormals")->isChecked());
    const QImage back = w.grab();
    // The outer equator faces the viewer: its back is grey-blue, bluer than red.
    const QRgb p = back.pixel(pixelOf(6.4, 0));
    EXPECT_GT(qBlue(p), qRed(p) + 20) << std::hex << p;
    EXPECT_GT(differingPixels(back, front, 2), 1000);
    w.action("actionFlipNormals")->trigger();
    EXPECT_EQ(normalsFlipped, 0);
    EXPECT_EQ(differingPixels(w.grab(), front, 2), 0);
}
