// CAD and mesh files opened in the real window: what the pixels show.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "render/ViewState.h"
#include "scene/SceneStore.h"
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
