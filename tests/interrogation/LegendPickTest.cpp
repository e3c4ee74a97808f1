#include <gtest/gtest.h>

#include "interrogation/ColourScale.h"
#include "interrogation/LegendPick.h"

namespace {

const double defaultStops[RampStopCount] = {0.0, 0.25, 0.5, 0.75, 1.0};

class LegendPick : public testing::Test {
protected:
    void SetUp() override { setStops(defaultStops); }
    static void setStops(const double* s)
    {
        for (int k = 0; k < RampStopCount; ++k)
            rampStops[k] = s[k];
    }
};

// In an 800 x 600 view the default stops lie at pixel rows 570, 540, 510, 480, 450
// (device distance 0.9 - 0.4 s below the centre, 300 pixels per unit), and the
// zone spans columns 672 .. 696 (0.68 .. 0.74 in device units).
TEST_F(LegendPick, PicksStopsByPixelPosition)
{
    struct Case {
        int x, y;
        int expected;
    } cases[] = {
        {680, 510, 2},  {680, 515, -2}, {680, 440, -1}, {600, 510, -1}, {673, 569, 0},
        {695, 451, 4},  {680, 570, 0},  {680, 540, 1},  {680, 480, 3},  {680, 450, 4},
        // Between stops 1 and 2; just beyond the end stops' tolerance; just beside the bar.
        {680, 530, -2}, {680, 574, -1}, {680, 446, -1}, {671, 510, -1}, {697, 510, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickLegendStop(c.x, c.y, 800, 600), c.expected) << c.x << ", " << c.y;
}

TEST_F(LegendPick, ZoneFollowsTheDraggedEnds)
{
    const double stretched[RampStopCount] = {-0.25, 0.0625, 0.375, 0.6875, 1.25};
    setStops(stretched);
    // Stop 4 at s = 1.25 lies at device 0.4, row 420; stop 0 at s = -0.25 at 1.0, row 600.
    EXPECT_EQ(pickLegendStop(680, 420, 800, 600), 4);
    EXPECT_EQ(pickLegendStop(680, 599, 800, 600), 0);
    EXPECT_EQ(pickLegendStop(680, 440, 800, 600), -2);
    EXPECT_EQ(pickLegendStop(680, 415, 800, 600), -1);
}

TEST_F(LegendPick, OddSizesAreHalvedInIntegers)
{
    // 801 x 601 halves to 400 x 300, the same as 800 x 600.
    EXPECT_EQ(pickLegendStop(680, 510, 801, 601), 2);
    EXPECT_EQ(pickLegendStop(680, 510, 801, 601), pickLegendStop(680, 510, 800, 600));
}

TEST_F(LegendPick, DragMovesOneStopWithinItsNeighbours)
{
    struct Case {
        int stop, y;
        double expected[RampStopCount];
    } cases[] = {
        // Interior stop 2 to the scale position 0.625 (row 495).
        {2, 495, {0.0, 0.25, 0.625, 0.75, 1.0}},
        // d = 1.0 is not below 0.75 - 0.01: nothing moves.
        {2, 450, {0.0, 0.25, 0.5, 0.75, 1.0}},
        // Row 482 gives d = 0.7333, still below 0.75 - 0.01; row 481 gives 0.7417, not.
        {2, 482, {0.0, 0.25, 0.7333333333333333, 0.75, 1.0}},
        {2, 481, {0.0, 0.25, 0.5, 0.75, 1.0}},
        // End stop 4 to 1.25 stretches the interior stops.
        {4, 420, {0.0, 0.3125, 0.625, 0.9375, 1.25}},
        // End stop 0 to d = 1.0 > 1 - 0.05: nothing moves.
        {0, 450, {0.0, 0.25, 0.5, 0.75, 1.0}},
        // End stop 0 below the bar: d = -0.25, the ramp stretches downwards.
        {0, 600, {-0.25, 0.0625, 0.375, 0.6875, 1.0}},
        // End stop 4 onto stop 0 (d = 0.0 < 0 + 0.05): nothing moves.
        {4, 570, {0.0, 0.25, 0.5, 0.75, 1.0}},
        // Indices outside the ramp are ignored.
        {5, 495, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {-1, 495, {0.0, 0.25, 0.5, 0.75, 1.0}},
    };
    for (const Case& c : cases) {
        setStops(defaultStops);
        dragLegendStop(c.stop, c.y, 600);
        for (int k = 0; k < RampStopCount; ++k)
            EXPECT_NEAR(rampStops[k], c.expected[k], 1e-12) << "stop " << c.stop << " y " << c.y << " k " << k;
    }
}

TEST_F(LegendPick, InteriorStopsNeverCross)
{
    // Sweep stop 1 over the whole window: it stays strictly between stops 0 and 2.
    for (int y = 0; y <= 600; ++y) {
        dragLegendStop(1, y, 600);
        EXPECT_GT(rampStops[1], rampStops[0] + 0.01);
        EXPECT_LT(rampStops[1], rampStops[2] - 0.01);
    }
}

}  // namespace
