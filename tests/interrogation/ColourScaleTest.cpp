#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interrogation/ColourScale.h"
#include "interrogation/Curvature.h"
#include "scene/SceneStore.h"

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
