#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <vector>

#include "analysis/CurvatureBounds.h"
#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Legend.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/BezierReference.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

// Colours are compared to 1e-6: the ramp parameter is held in single precision.

namespace {

constexpr float ColourTolerance = 1e-6f;

struct Rgb {
    float r, g, b;
};

void expectColour(double value, Rgb expected)
{
    const float* c = curvatureColour(value);
    EXPECT_NEAR(c[0], expected.r, ColourTolerance) << value;
    EXPECT_NEAR(c[1], expected.g, ColourTolerance) << value;
    EXPECT_NEAR(c[2], expected.b, ColourTolerance) << value;
}

const Rgb Blue{0, 0, 0.85f}, Cyan{0, 0.9f, 0.9f}, Green{0, 0.75f, 0}, Yellow{0.9f, 0.9f, 0}, Red{0.85f, 0, 0};

// Sets the bound silently.
void bound(double low, double high)
{
    testing::internal::CaptureStdout();
    setCurvatureBound(low, high);
    testing::internal::GetCapturedStdout();
}

void defaultStops()
{
    const double stops[RampStopCount] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (int i = 0; i < RampStopCount; ++i)
        rampStops[i] = stops[i];
}

}  // namespace

TEST(ColourScale, RampColoursOverTheBound)
{
    defaultStops();
    bound(-2, 2);
    struct Case {
        double value;
        Rgb colour;
    } cases[] = {
        {-2, Blue}, {-1, Cyan}, {0, Green}, {1, Yellow}, {2, Red}, {0.5, {0.45f, 0.825f, 0}}, {5, Red}, {-7, Blue},
        {-1.5, {0, 0.45f, 0.875f}},
    };
    for (const Case& c : cases)
        expectColour(c.value, c.colour);
    EXPECT_EQ(normalizeCurvature(-1), 0.25);
    EXPECT_EQ(normalizeCurvature(3), 1.0);
    EXPECT_EQ(normalizeCurvature(-3), 0.0);
}

TEST(ColourScale, NarrowBoundAndUndefinedValuesAreGreen)
{
    defaultStops();
    for (double width : {0.0, 5e-8}) {
        bound(3, 3 + width);
        for (double v : {-100.0, 3.0, 100.0})
            expectColour(v, Green);
    }
    // A sample without a defined curvature gets the middle of the scale.
    bound(-2, 2);
    EXPECT_EQ(normalizeCurvature(std::nan("")), 0.5);
    expectColour(std::nan(""), Green);
    expectColour(INFINITY, Red);
    expectColour(-INFINITY, Blue);
}

TEST(ColourScale, DraggedStopsMoveTheColours)
{
    defaultStops();
    bound(0, 1);
    rampStops[1] = 0.1;
    expectColour(0.1, Cyan);
    expectColour(0.3, {0, 0.825f, 0.45f});
    // End stops inside [0, 1] clamp to the end colours before them.
    rampStops[0] = 0.05;
    rampStops[4] = 0.9;
    expectColour(0.02, Blue);
    expectColour(0.95, Red);
    // And outside it, the ends of the bound are not the end colours.
    rampStops[0] = -0.5;
    rampStops[1] = 0.25;
    rampStops[4] = 1.5;
    expectColour(0.0, {0, 0.6f, 0.85f / 3 + 0.6f});  // two thirds from blue to cyan
    expectColour(1.0, {0.6f + 0.85f / 3, 0.6f, 0});  // one third from yellow to red
    defaultStops();
}

TEST(ColourScale, ValueOfEachKind)
{
    const CurvatureRecord records[2] = {{1, 2, 3, 4}, {-0.5, 3, 1, -2}};
    setCurvatureWeights(1.0, 0.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(curvatureValue(records, i, GaussCurvature), records[i].gauss);
        EXPECT_EQ(curvatureValue(records, i, MeanCurvature), records[i].mean);
        EXPECT_EQ(curvatureValue(records, i, MaxCurvature), records[i].maxPrincipal);
        EXPECT_EQ(curvatureValue(records, i, MinCurvature), records[i].minPrincipal);
        EXPECT_EQ(curvatureValue(records, i, WeightedCurvature), records[i].gauss);
    }
    setCurvatureWeights(0.0, 1.0);
    EXPECT_EQ(curvatureValue(records, 1, WeightedCurvature), 9.0);
    setCurvatureWeights(2.0, 0.5);
    EXPECT_EQ(curvatureValue(records, 1, WeightedCurvature), 3.5);
    setCurvatureWeights(1.0, 0.0);
}

TEST(ColourScale, AppliedBoundIsManualTrackedOrMirroredAndPrintedOnce)
{
    // Tracked range [-0.5, 2] for kinds 0 and 1, [-1, 4] for kind 4.
    beginCurvatureRange();
    const double low[5] = {-0.5, -0.5, 0, 0, -1}, high[5] = {2, 2, 0, 0, 4};
    recordCurvatureRange(low, 0, 5);
    recordCurvatureRange(high, 0, 5);
    struct Case {
        int kind;
        int flipped;
        int minGiven, maxGiven;
        const char* line;
    } cases[] = {
        {GaussCurvature, 0, 0, 0, "Curvature bound: [-0.5000000000 .. 2.0000000000] \n"},
        {MeanCurvature, 1, 0, 0, "Curvature bound: [-2.0000000000 .. 0.5000000000] \n"},
        {GaussCurvature, 1, 0, 0, "Curvature bound: [-0.5000000000 .. 2.0000000000] \n"},
        {WeightedCurvature, 1, 0, 0, "Curvature bound: [-1.0000000000 .. 4.0000000000] \n"},
        {GaussCurvature, 0, 0, 1, "Curvature bound: [-0.5000000000 .. 7.2500000000] \n"},
        {GaussCurvature, 0, 1, 0, "Curvature bound: [-3.0000000000 .. 2.0000000000] \n"},
        {MeanCurvature, 1, 1, 1, "Curvature bound: [-7.2500000000 .. 3.0000000000] \n"},
    };
    for (const Case& c : cases) {
        curvatureKind = c.kind;
        normalsFlipped = c.flipped;
        userMin = -3;
        userMax = 7.25;
        userMinGiven = c.minGiven;
        userMaxGiven = c.maxGiven;
        sceneDirty = 0;
        testing::internal::CaptureStdout();
        applyCurvatureBounds();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(sceneDirty, 1);
    }
    curvatureKind = GaussCurvature;
    normalsFlipped = 0;
    userMinGiven = userMaxGiven = 0;
}

TEST(ColourScale, ScaleModesChooseTheBound)
{
    beginCurvatureRange();
    const double low[5] = {-0.5, -0.5, 0, 0, -1}, high[5] = {2, 2, 0, 0, 4};
    recordCurvatureRange(low, 0, 5);
    recordCurvatureRange(high, 0, 5);
    const int scenePatches = patchCount;
    patchCount = 0;  // no samples: Robust keeps the automatic bound
    manualLow = 1;
    manualHigh = 3;
    struct Case {
        int mode, kind, flipped, minGiven;
        const char* line;
    } cases[] = {
        {SymmetricScale, GaussCurvature, 0, 0, "Curvature bound: [-2.0000000000 .. 2.0000000000] \n"},
        {SymmetricScale, GaussCurvature, 0, 1, "Curvature bound: [-3.0000000000 .. 3.0000000000] \n"},
        {SymmetricScale, MeanCurvature, 1, 0, "Curvature bound: [-2.0000000000 .. 2.0000000000] \n"},
        {ManualScale, MeanCurvature, 1, 1, "Curvature bound: [1.0000000000 .. 3.0000000000] \n"},
        {RobustScale, GaussCurvature, 0, 0, "Curvature bound: [-0.5000000000 .. 2.0000000000] \n"},
        {AutomaticScale, MeanCurvature, 1, 0, "Curvature bound: [-2.0000000000 .. 0.5000000000] \n"},
    };
    for (const Case& c : cases) {
        scaleMode = c.mode;
        curvatureKind = c.kind;
        normalsFlipped = c.flipped;
        userMin = -3;
        userMinGiven = c.minGiven;
        testing::internal::CaptureStdout();
        applyCurvatureBounds();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.mode;
    }
    scaleMode = AutomaticScale;
    curvatureKind = GaussCurvature;
    normalsFlipped = 0;
    userMinGiven = 0;
    patchCount = scenePatches;
}

namespace {

// The two numbers of the last "Curvature bound" line.
bool lastBound(const std::string& out, double* low, double* high)
{
    const size_t at = out.rfind("Curvature bound: [");
    return at != std::string::npos && std::sscanf(out.c_str() + at, "Curvature bound: [%lf .. %lf]", low, high) == 2;
}

// Dark (text) pixels above the legend's bar, where the kind's name stands.
int nameInk(const WindowFixture& w, std::vector<bool>* mask = nullptr)
{
    const QImage& image = w.lastImage();
    // Clear of the top number, whose 13 pixel high characters stand on the bar's top.
    const int top = int((1 - (-legendTop + 0.12)) / 2 * image.height()),
              bottom = int((1 - (-legendTop + 0.045)) / 2 * image.height());
    int ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = int(0.4 / 2 * image.width()) + image.width() / 2; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const bool dark = qRed(c) + qGreen(c) + qBlue(c) < 200;
            ink += dark;
            if (mask)
                mask->push_back(dark);
        }
    return ink;
}

}  // namespace

TEST(CurvatureKind, EachKindOnACylinderAndASphere)
{
    WindowFixture w;
    writeFile(w.dir, "IN.crvBounds", "ratio: -4 1\n");  // weighted: -4 K + H^2
    w.openScene(cylinderAndSphereScene());
    w.action("actionCurva")->trigger();
    enum Colour { Blue, Green, Red };
    const int rgb[3][3] = {{0, 0, 217}, {0, 191, 0}, {217, 0, 0}};
    struct Case {
        const char* action;
        int kind;
        double low, high;  // the bound: the two surfaces' values
        Colour cylinder, sphere;
    } cases[] = {
        {"actionKindMean", MeanCurvature, -0.5, -0.5, Green, Green},  // one value: a bound too narrow to split
        {"actionKindMax", MaxCurvature, -0.5, 0, Red, Blue},
        {"actionKindMin", MinCurvature, -1, -0.5, Blue, Red},
        {"actionKindWeighted", WeightedCurvature, -0.75, 0.25, Red, Blue},
        {"actionKindGauss", GaussCurvature, 0, 0.25, Blue, Red},
    };
    std::vector<bool> previousName;
    w.grab();
    nameInk(w, &previousName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        testing::internal::CaptureStdout();
        w.action(c.action)->trigger();
        std::fflush(stdout);
        double low, high;
        ASSERT_TRUE(lastBound(testing::internal::GetCapturedStdout(), &low, &high));
        EXPECT_NEAR(low, c.low, 1e-9);
        EXPECT_NEAR(high, c.high, 1e-9);
        EXPECT_EQ(curvatureKind, c.kind);
        EXPECT_TRUE(w.action(c.action)->isChecked());
        w.grab();
        for (auto [centre, colour] : {std::pair{CylinderCentre, c.cylinder}, std::pair{SphereCentre, c.sphere}}) {
            const QPoint p = w.unturnedPixel(centre.x, centre.y);
            const WindowFixture::Rgb got = w.pixel(p.x(), p.y());
            EXPECT_TRUE(nearColour(got, rgb[colour][0], rgb[colour][1], rgb[colour][2], 4))
                << centre.x << ": " << got.r << " " << got.g << " " << got.b;
        }
        // Above the bar, the kind's name, another one for every kind.
        std::vector<bool> name;
        EXPECT_GT(nameInk(w, &name), 40);
        EXPECT_NE(name, previousName);
        previousName = name;
    }
    // A load shows Gaussian curvature again.
    w.action("actionKindMin")->trigger();
    w.load(w.dir + "/scene.ox");
    EXPECT_EQ(curvatureKind, GaussCurvature);
    EXPECT_TRUE(w.action("actionKindGauss")->isChecked());
    EXPECT_FALSE(w.action("actionKindMin")->isChecked());
    setCurvatureWeights(1, 0);
}

namespace {

// The monkey saddle z = x^3 - 3 x y^2 over [-0.5, 0.5]^2 as a patch of degrees
// (3, 2) (blossoms): K = -36 (x^2 + y^2) / (1 + 9 (x^2 + y^2)^2)^2 <= 0, zero
// only at the middle of the patch, which is the middle of the view.
std::string monkeySaddle()
{
    std::string text = "5 3 2\n";
    char line[96];
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 2; ++j) {
            double xs[3], ys[2];
            for (int k = 0; k < 3; ++k)
                xs[k] = k < i ? 0.5 : -0.5;
            for (int k = 0; k < 2; ++k)
                ys[k] = k < j ? 0.5 : -0.5;
            const double x = (xs[0] + xs[1] + xs[2]) / 3, y = (ys[0] + ys[1]) / 2;
            const double z = xs[0] * xs[1] * xs[2] - 3 * x * ys[0] * ys[1];
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", x, y, z);
            text += line;
        }
    return text;
}

}  // namespace

// Automatic: the bound ends at the largest K, 0, so the flat middle is red.
// Symmetric: [-m, m], the middle is green.
TEST(CurvatureScale, SymmetricPutsFlatOnGreen)
{
    WindowFixture w;
    w.openScene(monkeySaddle());
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    double low, high;
    ASSERT_TRUE(lastBound(capturedStdout(), &low, &high));
    EXPECT_NEAR(high, 0, 1e-12);
    ASSERT_LT(low, -1);
    w.grab();
    EXPECT_TRUE(nearColour(w.centrePixel(), 217, 0, 0, 4));
    testing::internal::CaptureStdout();
    w.action("actionScaleSymmetric")->trigger();
    double symmetricLow, symmetricHigh;
    ASSERT_TRUE(lastBound(capturedStdout(), &symmetricLow, &symmetricHigh));
    EXPECT_EQ(symmetricLow, low);
    EXPECT_EQ(symmetricHigh, -low);
    EXPECT_TRUE(w.action("actionScaleSymmetric")->isChecked());
    EXPECT_FALSE(w.action("actionScaleAutomatic")->isChecked());
    w.grab();
    const auto c = w.centrePixel();
    EXPECT_TRUE(nearColour(c, 0, 191, 0, 6)) << c.r << " " << c.g << " " << c.b;
    // The scale is a setting, not part of the scene: a load keeps it.
    w.load(w.dir + "/scene.ox");
    EXPECT_EQ(scaleMode, SymmetricScale);
    EXPECT_TRUE(w.action("actionScaleSymmetric")->isChecked());
    scaleMode = AutomaticScale;
}

// Manual...: the dialog shows the bound in force, takes a new one (a comma
// reads as a point), refuses a minimum that is not below the maximum, and a
// cancel changes nothing.
TEST(CurvatureScale, ManualBoundFromTheDialog)
{
    WindowFixture w;
    w.openScene(monkeySaddle());
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    capturedStdout();
    QString shownMin;
    bool refusedEqual = false;
    w.modals.setHandler([&](QWidget* modal) {
        auto* min = modal->findChild<QLineEdit*>("scaleMin");
        auto* max = modal->findChild<QLineEdit*>("scaleMax");
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(min && max && buttons);
        shownMin = min->text();
        max->setText("-1");
        min->setText("-1");
        refusedEqual = !buttons->button(QDialogButtonBox::Ok)->isEnabled();
        min->setText("-2,5");
        max->setText("0.5");
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    const double automaticLow = boundLow;
    testing::internal::CaptureStdout();
    w.action("actionScaleManual")->trigger();
    w.wait();
    EXPECT_EQ(capturedStdout(), "Curvature bound: [-2.5000000000 .. 0.5000000000] \n");
    EXPECT_NEAR(shownMin.toDouble(), automaticLow, 1e-9 * std::fabs(automaticLow));
    EXPECT_TRUE(refusedEqual);
    EXPECT_TRUE(w.action("actionScaleManual")->isChecked());
    // Middle (K = 0): (0 + 2.5) / 3 of the way: between green and yellow.
    w.grab();
    const double t = 2.5 / 3, e = (t - 0.75) / 0.25;
    const auto c = w.centrePixel();
    EXPECT_TRUE(nearColour(c, int(255 * (0.9 * (1 - e) + 0.85 * e)), int(255 * 0.9 * (1 - e)), 0, 6))
        << c.r << " " << c.g << " " << c.b;

    // Cancelled from Automatic: nothing printed, the mode and its check stay.
    w.action("actionScaleAutomatic")->trigger();
    w.modals.setHandler([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    testing::internal::CaptureStdout();
    w.action("actionScaleManual")->trigger();
    w.wait();
    EXPECT_EQ(capturedStdout(), "");
    EXPECT_EQ(scaleMode, AutomaticScale);
    EXPECT_TRUE(w.action("actionScaleAutomatic")->isChecked());
    EXPECT_FALSE(w.action("actionScaleManual")->isChecked());
}
