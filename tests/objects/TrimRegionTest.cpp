// A face's boundary in the parameter plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/TrimRegion.h"

namespace {

// The square [0.1, 0.9]^2 with the square hole [0.4, 0.6]^2, as four open
// polylines (the edges of a face, in no particular order or direction).
TrimRegion squareWithHole()
{
    TrimRegion r;
    r.tolerance = 1e-9;
    r.curves = {{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}},
                {{0.1, 0.1}, {0.1, 0.9}, {0.9, 0.9}},
                {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}},
                {{0.4, 0.4}, {0.6, 0.4}}};
    return r;
}

}  // namespace

// Distances by hand: inside, outside, in the hole, on the boundary.
TEST(TrimRegion, SignedDistanceFromTheBoundary)
{
    const TrimRegion r = squareWithHole();
    const struct {
        double s, t, distance;
    } cases[] = {
        {0.2, 0.5, 0.1},     // inside, nearest the outer left side
        {0.3, 0.3, std::sqrt(0.02)},  // inside, nearest the corner of the hole
        {0.5, 0.5, -0.1},    // in the hole
        {0.45, 0.5, -0.05},  // in the hole, near its side
        {0.0, 0.5, -0.1},    // outside
        {1.0, 1.0, -std::sqrt(0.02)},
        {0.9, 0.5, 0.0},     // on the outer boundary
        {0.4, 0.5, 0.0},     // on the hole's boundary
        {0.1, 0.1, 0.0},     // on a corner where two polylines meet
    };
    for (const auto& c : cases)
        EXPECT_NEAR(trimDistance(r, c.s, c.t), c.distance, 1e-15) << c.s << " " << c.t;
}

TEST(TrimRegion, WindowsInsideOutsideAndCrossed)
{
    const TrimRegion r = squareWithHole();
    const struct {
        TrimWindow window;
        TrimCover cover;
    } cases[] = {
        {{0.15, 0.35, 0.15, 0.35}, TrimCover::Inside},
        {{0.45, 0.55, 0.45, 0.55}, TrimCover::Outside},  // in the hole
        {{0.92, 1.0, 0.0, 1.0}, TrimCover::Outside},
        {{0.3, 0.5, 0.3, 0.5}, TrimCover::Crossed},  // a corner of the hole
        {{0.0, 0.2, 0.2, 0.3}, TrimCover::Crossed},
        {{0.35, 0.65, 0.35, 0.65}, TrimCover::Crossed},  // the whole hole within it
        // Sides on the boundary (a seam, an untrimmed edge) do not cut.
        {{0.1, 0.4, 0.1, 0.4}, TrimCover::Inside},
        {{0.9, 0.1, 0.9, 0.5}, TrimCover::Crossed},  // reversed, across the hole's sides
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(classifyWindow(r, c.window)), int(c.cover))
            << c.window.s0 << " " << c.window.s1 << " " << c.window.t0 << " " << c.window.t1;
}

// Every sample's value against the distance taken directly; a reversed
// window reverses the samples along u.
TEST(TrimRegion, SampleValuesAreTheDistanceNearTheBoundaryAndTheSignFurther)
{
    const TrimRegion r = squareWithHole();
    const int N = 16;
    for (const TrimWindow w : {TrimWindow{0.0, 1.0, 0.0, 1.0}, TrimWindow{1.0, 0.0, 0.0, 1.0}}) {
        std::vector<double> values(size_t((N + 1) * (N + 1)));
        fillSampleTrim(r, w, N, values.data());
        const double cell = 1.0 / N;
        for (int i = 0; i <= N; ++i)
            for (int j = 0; j <= N; ++j) {
                const double s = w.s0 + (w.s1 - w.s0) * i / N, t = w.t0 + (w.t1 - w.t0) * j / N;
                const double exact = trimDistance(r, s, t), value = values[size_t(i * (N + 1) + j)];
                EXPECT_EQ(value >= 0, exact >= 0) << s << " " << t;
                if (std::abs(exact) <= 2 * cell)
                    EXPECT_NEAR(value, exact, 1e-15) << s << " " << t;
            }
    }
}

// Ends of neighbouring edges that miss each other by a rounding error are
// joined, so that a ray through the gap sees one of them.
TEST(TrimRegion, JoinedEndsCloseGapsBetweenEdges)
{
    TrimRegion r;
    r.curves = {{{0.2, 0.5}, {0.5, 0.2}, {0.8, 0.5 - 1e-12}}, {{0.8, 0.5 + 1e-12}, {0.5, 0.8}, {0.2, 0.5}}};
    // A ray at t = 0.5 from the left of the gap meets neither edge before the join.
    EXPECT_LT(trimDistance(r, 0.5, 0.5), 0.0);
    joinCurveEnds(r, 1e-9);
    EXPECT_NEAR(trimDistance(r, 0.5, 0.5), 0.3 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(r.curves[0].back().t, r.curves[1].front().t);
    EXPECT_EQ(r.curves[0].front().s, 0.2);  // far ends stay
}

