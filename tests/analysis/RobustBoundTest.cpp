#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/RobustBound.h"
#include "interrogation/ColourScale.h"
#include "tests/support/BezierReference.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

TEST(RobustBound, QuantilesByRank)
{
    std::vector<double> thousand;
    for (int k = 1; k <= 1000; ++k)
        thousand.push_back(k);
    std::shuffle(thousand.begin(), thousand.end(), std::mt19937(3));
    std::vector<double> tenWithSpike = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1e6};
    struct Case {
        const char* name;
        std::vector<double> values;
        double tail;
        bool found;
        double low, high;
    } cases[] = {
        // Ranks floor(0.005 x 999) = 4 and 999 - 4.
        {"1 .. 1000", thousand, 0.005, true, 5, 996},
        {"no tail", thousand, 0, true, 1, 1000},
        // Too few samples to leave one out at either end.
        {"ten with a spike", tenWithSpike, 0.005, true, 1, 1e6},
        {"ten, a fifth at each end", tenWithSpike, 0.2, true, 2, 9},
        {"one value", {7}, 0.005, true, 7, 7},
        {"none", {}, 0.005, false, -1, -1},
    };
    for (Case& c : cases) {
        double low = -1, high = -1;
        EXPECT_EQ(quantileBound(c.values, c.tail, &low, &high), c.found) << c.name;
        EXPECT_EQ(low, c.low) << c.name;
        EXPECT_EQ(high, c.high) << c.name;
    }
}

// A paraboloid z = (x^2 + y^2)/2 over [-1, 1]^2 in four patches at level 5
// (4356 samples, K from 1/9 at the corners to 1 in the middle) and, aside, a
// tiny sphere of radius 0.01 at level 1 (9 samples, K = 10^4): the spike.
TEST(RobustBound, RobustScaleLeavesTheSpikeOut)
{
    std::string scene = "group 0 smooth #5\n";
    for (double x0 : {-1.0, 0.0})
        for (double y0 : {-1.0, 0.0})
            scene += quadRecord(2, 2, paraboloidPatch(x0, x0 + 1, y0, y0 + 1), false);
    scene += "group 0 spike #1\n" + quadRecord(2, 2, facingViewer(sphereBand(0.01), {1.5, 0, 0}), true);
    WindowFixture w;
    w.openScene(scene);
    auto bound = [](const std::string& line, double* low, double* high) {
        return std::sscanf(line.c_str(), "Curvature bound: [%lf .. %lf]", low, high) == 2;
    };
    double low = 0, high = 0;
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    ASSERT_TRUE(bound(capturedStdout(), &low, &high));
    EXPECT_NEAR(low, 1.0 / 9, 1e-9);
    EXPECT_NEAR(high, 1e4, 1e-4);
    w.grab();
    const QPoint middle = w.unturnedPixel(0, 0), corner = w.unturnedPixel(-0.97, -0.97);
    EXPECT_TRUE(nearColour(w.pixel(middle.x(), middle.y()), 0, 0, 217, 4)) << "the spike takes the ramp";

    testing::internal::CaptureStdout();
    w.action("actionScaleRobust")->trigger();
    ASSERT_TRUE(bound(capturedStdout(), &low, &high));
    EXPECT_GE(low, 1.0 / 9 - 1e-12);
    EXPECT_LT(low, 0.2);
    EXPECT_GT(high, 0.9);
    EXPECT_LE(high, 1.0 + 1e-12);
    EXPECT_TRUE(w.action("actionScaleRobust")->isChecked());
    w.grab();
    EXPECT_TRUE(nearColour(w.pixel(middle.x(), middle.y()), 217, 0, 0, 4));
    EXPECT_TRUE(nearColour(w.pixel(corner.x(), corner.y()), 0, 0, 217, 4));
    scaleMode = AutomaticScale;
}

TEST(RobustBound, AreaQuantilesAndBandShares)
{
    // Ten values of little area and one that covers most of the surface.
    std::vector<AreaValue> crowded;
    for (int k = 0; k < 10; ++k)
        crowded.push_back({100.0 + k, 0.001});
    crowded.push_back({1, 0.99});
    crowded.push_back({2, 0.0});
    double low = -1, high = -1;
    ASSERT_TRUE(areaQuantileBound(crowded, 0.005, &low, &high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 104);  // 0.5 % of the area above it: the last five of the ten
    std::vector<AreaValue> even;
    for (int k = 0; k < 1000; ++k)
        even.push_back({double(999 - k), 1});
    ASSERT_TRUE(areaQuantileBound(even, 0.005, &low, &high));
    EXPECT_EQ(low, 4);
    EXPECT_EQ(high, 994);
    double breaks[5];
    areaBreaks(even, 0, breaks, 5);
    EXPECT_EQ(breaks[0], 0);
    EXPECT_EQ(breaks[2], 499);
    EXPECT_EQ(breaks[4], 999);
    // Under [0, 999] each of the four bands holds a quarter; under [0, 4000] the first holds all.
    EXPECT_NEAR(largestBandShare(even, 0, 999), 0.25, 0.002);
    EXPECT_EQ(largestBandShare(even, 0, 4000), 1.0);
    // A model's many samples, in no order, in threes of equal value (sorted in
    // parts at once, then merged): 0.5 % of the area lies below sample 1500.
    std::vector<AreaValue> many;
    const int n = 300000;
    for (int k = 0; k < n; ++k) {
        const int rank = int((long(k) * 7919) % n);
        many.push_back({double(rank / 3), 1});
    }
    ASSERT_TRUE(areaQuantileBound(many, 0.005, &low, &high));
    EXPECT_EQ(low, 1499 / 3);
    EXPECT_EQ(high, 298499 / 3);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(many[size_t(k)].value, double(k / 3)) << k;
    std::vector<AreaValue> none;
    EXPECT_FALSE(areaQuantileBound(none, 0.005, &low, &high));
}

// A quarter of the paraboloid z = r^2 / 2, r <= 1, as one rational patch in
// polar form: its edge u = 0 collapses to the apex, where 33 of the 1089
// samples of level 5 (3 %) crowd at K = 1 on almost no area. Robust takes the
// area-weighted quantiles, which the surface's own area gives exactly here:
// the area within radius rho is ((1 + rho^2)^(3/2) - 1) / 3 of a radian, and
// K = 1 / (1 + r^2)^2.
TEST(RobustBound, CrowdedSamplesAtACollapsedEdgeDoNotDecide)
{
    const std::vector<Vec4> net = revolution({{0, 0, 1}, {0.5, 0, 1}, {1, 0.5, 1}});
    WindowFixture w;
    w.openScene("group 0 apex #5\n" + quadRecord(2, 2, net, true));
    auto radiusAtShare = [](double share) {
        const double total = std::pow(2.0, 1.5) - 1;
        return std::sqrt(std::pow(1 + share * total, 2.0 / 3) - 1);
    };
    auto K = [](double r) { return 1 / ((1 + r * r) * (1 + r * r)); };
    const double wantHigh = K(radiusAtShare(RobustTail)), wantLow = K(radiusAtShare(1 - RobustTail));
    // One row of samples apart, at most, where the samples are densest.
    const double row = K(0) - K(2.0 / 32);

    std::vector<double> counted;
    shownCurvatureValues(GaussCurvature, counted);
    ASSERT_EQ(counted.size(), 1089u);
    double low = 0, high = 0;
    quantileBound(counted, RobustTail, &low, &high);
    EXPECT_NEAR(high, 1, 1e-9) << "counted by samples, the apex takes the top of the ramp";

    testing::internal::CaptureStdout();
    w.action("actionScaleRobust")->trigger();
    w.action("actionCurva")->trigger();
    const std::string out = capturedStdout();
    EXPECT_NEAR(boundHigh, wantHigh, row) << out;
    EXPECT_LT(boundHigh, 0.995);
    EXPECT_NEAR(boundLow, wantLow, row) << out;
}
