// A face's boundary in the parameter plane, and cutting sample cells along it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/TrimRegion.h"
#include "objects/TrimmedCell.h"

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

// Area of a cut cell of the unit square with corners (0,0), (1,0), (1,1), (0,1).
double clippedArea(const double d[4])
{
    const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
    CellVertex v[MaxCellVertices];
    const int n = clipCell(d, v);
    double area = 0;
    for (int k = 0; k < n; ++k) {
        const CellVertex &p = v[k], &q = v[(k + 1) % n];
        const double px = cx[p.a] + p.f * (cx[p.b] - cx[p.a]), py = cy[p.a] + p.f * (cy[p.b] - cy[p.a]);
        const double qx = cx[q.a] + q.f * (cx[q.b] - cx[q.a]), qy = cy[q.a] + q.f * (cy[q.b] - cy[q.a]);
        area += px * qy - qx * py;
    }
    return area / 2;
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

// Cutting cells: the vertex count and the area of the inside part, against
// the area worked out by hand for a straight boundary through the cell.
TEST(TrimmedCell, InsidePartOfTheCell)
{
    const struct {
        const char* label;
        double d[4];
        int vertices;
        double area;
    } cases[] = {
        {"all inside", {1, 1, 1, 1}, 4, 1.0},
        {"all outside", {-1, -1, -1, -1}, 0, 0.0},
        {"boundary x = 0.25, inside to the right", {-0.25, 0.75, 0.75, -0.25}, 4, 0.75},
        {"one corner in: the triangle below x + y = 0.5", {0.5, -0.5, -1.5, -0.5}, 3, 0.125},
        {"three corners in", {0.5, 0.5, -0.5, 0.5}, 5, 1 - 0.125},
        {"two opposite corners in", {0.25, -0.25, 0.25, -0.25}, 6, 0.75},
        {"a corner on the boundary counts as inside", {0, -1, -1, -1}, 1, 0.0},
        {"a side on the boundary", {0, 0, -1, -1}, 2, 0.0},
        {"inside up to a corner", {1, 1, 0, 1}, 4, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CellVertex v[MaxCellVertices];
        EXPECT_EQ(clipCell(c.d, v), c.vertices);
        EXPECT_NEAR(clippedArea(c.d), c.area, 1e-15);
        for (int k = 0; k < c.vertices; ++k) {
            EXPECT_GE(v[k].f, 0.0);
            EXPECT_LT(v[k].f, 1.0);
        }
    }
}
