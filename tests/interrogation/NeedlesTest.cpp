#include <QAction>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Needles.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// Installs the planes (a, b, c, d, w), a unit normal each, for one test.
class Sections {
public:
    Sections(std::initializer_list<std::array<double, 5>> planes)
    {
        for (const auto& p : planes) {
            for (int k = 0; k < 4; ++k)
                storage[4 * count + k] = p[k];
            widths[count] = p[4];
            ++count;
        }
        clipPlanes = storage;
        clipWidths = widths;
        clipPlaneCount = count;
    }
    ~Sections()
    {
        clipPlaneCount = 0;
        clipPlanes = nullptr;
        clipWidths = nullptr;
    }

private:
    double storage[16] = {};
    double widths[4] = {};
    int count = 0;
};

bool outside(double x, double y, double z)
{
    const Vec4 p{x, y, z, 1};
    return outsideSections(&p);
}

}  // namespace

TEST(SectionFilter, NoPlanesKeepEveryNeedle)
{
    clipPlaneCount = 0;
    EXPECT_FALSE(outside(0, 0, 0));
    EXPECT_FALSE(outside(1e6, -1e6, 3));
    // A negative count stands for no planes, as in the reader.
    clipPlaneCount = -4;
    EXPECT_FALSE(outside(5, 5, 5));
    clipPlaneCount = 0;
}

TEST(SectionFilter, StrictSlabAroundEachPlane)
{
    Sections one({{0, 0, 1, 0.5, 0.25}});
    struct Case {
        double z;
        bool outside;
    } cases[] = {
        {0.625, false}, {0.875, true}, {0.75, true} /* on the slab's face: strict */, {0.25, true},
        {0.2500001, false}, {0.5, false}, {-0.5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outside(3, -2, c.z), c.outside) << "z " << c.z;
}

TEST(SectionFilter, AnyPlaneKeepsTheNeedle)
{
    // z = 0 with half-width 0.1, and x = 2 with half-width 0.05; a tilted plane
    // (x + y) / sqrt 2 = sqrt 2 through (1, 1) with half-width 0.2.
    const double r = 1 / std::sqrt(2.0);
    Sections three({{0, 0, 1, 0, 0.1}, {1, 0, 0, 2, 0.05}, {r, r, 0, std::sqrt(2.0), 0.2}});
    struct Case {
        double x, y, z;
        bool outside;
    } cases[] = {
        {7, 7, 0.05, false},   // first slab
        {2.04, 9, 5, false},   // second slab
        {1.9, 9, 5, true},     // near the second plane, outside its slab
        {1.1, 1.0, 3, false},  // third slab: distance 0.0707
        {1.2, 1.2, 3, true},   // distance 0.283
        {0, 0, -0.2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outside(c.x, c.y, c.z), c.outside) << c.x << ", " << c.y << ", " << c.z;
}

namespace {

// The paraboloid y = (x^2 + z^2) / 2 over x, z in [-1, 1] as a biquadratic patch
// (kind 4): x = 2u - 1, z = 2v - 1. Its Gaussian curvature is 1 / (1 + x^2 + z^2)^2,
// so seen from +z every needle is a vertical stroke of the screen at its sample's x.
std::string paraboloidScene()
{
    const double c[3] = {0.5, -0.5, 0.5};
    std::string text = "4 2\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            text += std::to_string(i - 1) + " " + std::to_string(c[i] + c[j]) + " " + std::to_string(j - 1) + "\n";
    return text;
}

// Columns of the last grab holding needle pixels, as object-space x (the scene is
// centred at the origin; the view is viewSize = 2 high on each side of it). The
// legend, drawn with the needles, lies right of device x 0.6 and is left out.
std::vector<double> needleColumns(const WindowFixture& w)
{
    const QImage& image = w.lastImage();
    const WindowFixture::Rgb bg = w.pixel(0, 0);
    const double pixelsPerUnit = image.height() / (2.0 * viewSize);
    std::vector<double> xs;
    for (int px = 0; px < int(0.8 * image.width()); ++px) {
        int count = 0;
        for (int py = 0; py < image.height(); ++py)
            count += !nearColour(w.pixel(px, py), bg.r, bg.g, bg.b, 8);
        if (count > 0)
            xs.push_back((px + 0.5 - image.width() / 2.0) / pixelsPerUnit);
    }
    return xs;
}

// Needles alone (the shaded surface switched off) on the paraboloid, with the given
// "IN.Clipping" text (none when empty).
std::vector<double> needlePicture(const std::string& clipping)
{
    WindowFixture w;
    if (!clipping.empty())
        writeFile(w.dir, "IN.Clipping", clipping);
    testing::internal::CaptureStdout();
    w.openScene(paraboloidScene());
    w.action("actionPatch")->trigger();
    w.action("actionCurvaNeedle")->trigger();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(viewSize, 2.0f);
    w.grab();
    std::vector<double> xs = needleColumns(w);
    clipPlaneCount = 0;
    return xs;
}

double widest(const std::vector<double>& xs)
{
    double m = 0;
    for (double x : xs)
        m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace

// Level 5: samples every 1/16 in x. Without planes needles stand all across the
// patch; with the plane x = 0 only the sample columns inside its slab keep theirs.
TEST(NeedlePicture, LimitedToTheSlabs)
{
    const std::vector<double> all = needlePicture("");
    ASSERT_FALSE(all.empty());
    EXPECT_GT(widest(all), 0.9);

    // Half-width 0.07 holds the columns x = -1/16, 0 and 1/16. The normal (x, -1, z)
    // leans outwards, so the outer needles reach x = 1/16 (1 + K / |n|), about 0.12.
    const std::vector<double> three = needlePicture("1\n1 0 0 0 0.07\n");
    ASSERT_FALSE(three.empty());
    EXPECT_LT(widest(three), 0.15);
    EXPECT_GT(widest(three), 0.08);

    // Half-width exactly 1/16: the outer two columns lie on the slab's faces and are out.
    const std::vector<double> one = needlePicture("1\n1 0 0 0 0.0625\n");
    ASSERT_FALSE(one.empty());
    EXPECT_LT(widest(one), 0.03);

    // Two slabs, around x = -0.5 and x = 0.5: the needles there lean outwards, up
    // to x = 0.5 (1 + K / |n|) < 0.8; nothing stands in between.
    const std::vector<double> two = needlePicture("# two sections\n2\n1 0 0 -0.5 0.01\n2 0 0 1 0.01\n");
    ASSERT_FALSE(two.empty());
    for (double x : two) {
        EXPECT_GT(std::fabs(x), 0.48) << x;
        EXPECT_LT(std::fabs(x), 0.8) << x;
    }

    // A negative count is no planes: the whole picture.
    EXPECT_GT(widest(needlePicture("-1\n1 0 0 0 0.07\n")), 0.9);
}
