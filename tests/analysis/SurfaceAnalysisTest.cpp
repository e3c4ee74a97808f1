#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QAction>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/MinimumRadius.h"
#include "analysis/SurfaceAnalysis.h"
#include "examples/generators/CadModels.h"
#include "interrogation/ColourBands.h"
#include "interrogation/ColourScale.h"
#include "render/DisplayCommands.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

bool darkGrey(const WindowFixture::Rgb& c) { return c.r < 80 && c.g < 80 && c.b < 80; }

}  // namespace

// The paraboloid z = (x^2 + y^2) / 2 has K = 1 / (1 + r^2)^2: along a radius
// the band edges (the default stops, at a quarter, a half and three quarters of
// the bound [1/9, 1]) lie where K takes those values. The edges' contour lines
// are read along the row through the centre; 8 bands give 7 edges the same way.
TEST(CurvatureBands, BandEdgesLieAtTheStopsValuesAlongAParaboloidsRadius)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox"});
    w.action("actionCurvatureBands")->trigger();
    ASSERT_EQ(surfaceAnalysis, BandAnalysis);
    ASSERT_NEAR(boundLow, 1.0 / 9, 1e-9);
    ASSERT_NEAR(boundHigh, 1.0, 1e-9);
    for (int choice : {BandsAtStops, EightBands}) {
        SCOPED_TRACE(choice);
        w.action(choice == BandsAtStops ? "actionBandsAtStops" : "actionEightBands")->trigger();
        EXPECT_TRUE(w.action(choice == BandsAtStops ? "actionBandsAtStops" : "actionEightBands")->isChecked());
        // The example's view holds the middle; zoomed out it holds the whole radius.
        zoomFactor = 0.45f;
        w.grab();
        const std::vector<double> edges = colourBandEdges();
        ASSERT_EQ(edges.size(), choice == BandsAtStops ? 3u : 7u);
        const double perUnit = zoomFactor * windowHeight / (2.0 * viewSize);
        auto pixelX = [&](double x) { return windowWidth / 2 + (x - sceneCentre[0]) * perUnit; };
        const QPoint centre = w.unturnedPixel(0, 0), end(int(pixelX(0.98)), 0);
        std::vector<int> found;
        for (int x = centre.x() + 2; x < end.x(); ++x)
            if (darkGrey(w.pixel(x, centre.y())) && (found.empty() || x > found.back() + 1))
                found.push_back(x);
        // The edges the row crosses, from the centre out (the highest values first).
        std::vector<double> radii;
        for (size_t k = edges.size(); k-- > 0;) {
            const double K = boundLow + edges[k] * (boundHigh - boundLow);
            const double r = std::sqrt(1 / std::sqrt(K) - 1);
            if (r < 0.97)
                radii.push_back(r);
        }
        ASSERT_GE(radii.size(), 3u);
        ASSERT_EQ(found.size(), radii.size());
        for (size_t k = 0; k < radii.size(); ++k)
            EXPECT_NEAR(found[k] + 0.5, pixelX(radii[k]), 1.5) << "edge at r = " << radii[k];
        // Between two edges one colour: the band's, the ramp's at its middle.
        const int x = (found[0] + found[1]) / 2;
        const double t = (edges[edges.size() - 1] + edges[edges.size() - 2]) / 2;
        const float* expected = curvatureColour(boundLow + t * (boundHigh - boundLow));
        EXPECT_TRUE(nearColour(w.pixel(x, centre.y()), int(expected[0] * 255 + 0.5), int(expected[1] * 255 + 0.5),
                               int(expected[2] * 255 + 0.5), 3));
    }
    // The map itself is off while the bands show; choosing it ends the bands.
    EXPECT_FALSE(testGroupFlag(0, ShowCurva));
    w.action("actionCurva")->trigger();
    EXPECT_EQ(surfaceAnalysis, NoSurfaceAnalysis);
    EXPECT_FALSE(w.action("actionCurvatureBands")->isChecked());
}

namespace {

// A 20 x 14 x 10 box whose vertical edges are rounded: those at x = 0 with
// radius 2, those at x = 20 with radius 4.
TopoDS_Shape twoRadiiBox()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(20, 14, 10).Shape();
    BRepFilletAPI_MakeFillet fillet(box);
    for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(e.Current());
        double first, last;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        const gp_Pnt a = curve->Value(first), b = curve->Value(last);
        if (std::fabs(a.X() - b.X()) < 1e-9 && std::fabs(a.Y() - b.Y()) < 1e-9)
            fillet.Add(a.X() < 10 ? 2.0 : 4.0, edge);
    }
    return fillet.Shape();
}

long redPixels(const QImage& image)
{
    // Below the key at the upper left.
    long n = 0;
    for (int y = image.height() / 6; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40;
        }
    return n;
}

}  // namespace

// Threshold 3: the fillets of radius 2 are red, those of radius 4 and the
// planes are not; over 4 both are, under 2 none.
TEST(MinimumRadius, OnlyTheFilletsBelowTheRadiusAreRed)
{
    const std::string path = makeTempDir() + "/radii.step";
    ASSERT_TRUE(writeStepFile({{"", twoRadiiBox()}}, path));
    WindowFixture w;
    w.openWithArgs({path});
    const std::vector<RadiusCounts> counts = minimumRadiusCounts(3);
    int small = 0, large = 0, flat = 0;
    for (int i = 1; i <= patchCount; ++i) {
        const RadiusCounts& c = counts[size_t(i)];
        if (c.total == 0)
            continue;
        if (std::fabs(c.smallest - 2) < 1e-6) {
            ++small;
            EXPECT_EQ(c.below, c.total) << i;
        } else if (std::fabs(c.smallest - 4) < 1e-6) {
            ++large;
            EXPECT_EQ(c.below, 0) << i;
        } else {
            ++flat;
            EXPECT_TRUE(std::isinf(c.smallest)) << i << ": " << c.smallest;
            EXPECT_EQ(c.below, 0) << i;
        }
    }
    EXPECT_GE(small, 2);
    EXPECT_GE(large, 2);
    EXPECT_GE(flat, 6);

    // Seen from above and aside, so that the rounded edges show.
    turnView(-55, 1, 0, 0);
    turnView(30, 0, 0, 1);
    long red[3];
    const double radii[3] = {1.5, 3, 5};
    for (int k = 0; k < 3; ++k) {
        minimumRadius = radii[k];
        runDisplayCommand(MinimumRadiusCommand);
        ASSERT_EQ(surfaceAnalysis, MinimumRadiusAnalysis);
        red[k] = redPixels(w.grab());
        runDisplayCommand(MinimumRadiusCommand);  // off again
        ASSERT_EQ(surfaceAnalysis, NoSurfaceAnalysis);
    }
    EXPECT_EQ(red[0], 0);
    EXPECT_GT(red[1], 300);
    EXPECT_GT(red[2], red[1] + 300);
    // The shaded surface stays where it is not red.
    EXPECT_EQ(redPixels(w.grab()), 0);
}
