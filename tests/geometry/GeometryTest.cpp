/*
 * Checks the vector helpers for homogeneous points, and the growth of a patch's bounding box,
 * against values worked by hand. Each test builds its own inputs, passes them by pointer and
 * compares the results component by component, w included. No test relies on another's state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/Allocation.h"
#include "geometry/Geometry.h"
#include "objects/Object.h"
#include "tests/support/TestSupport.h"

namespace {

// Allows 4 units in the last place, so rounded roots pass; a failed component doesn't stop the
// others from being compared.
void expectVec(const Vec4& v, double x, double y, double z, double w)
{
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
    EXPECT_DOUBLE_EQ(v.w, w);
}

TEST(Geometry, CrossAndDot)
{
    // The w values must not count: 4 + 10 + 18 = 32, while adding 7 * 9 would give 95.
    Vec4 a{1, 2, 3, 7}, b{4, 5, 6, 9}, c;
    cross(&a, &b, &c);
    expectVec(c, -3, 6, -3, 0);
    EXPECT_DOUBLE_EQ(dot(&a, &b), 32);
}

TEST(Geometry, PointDifferenceIsEuclideanUnlessADirectionTakesPart)
{
    struct Case {
        Vec4 a, b, expected;
    } cases[] = {
        {{2, 4, 6, 2}, {1, 1, 1, 1}, {0, 1, 2, 0}},   // w = 2 and w = 1: Euclidean difference
        {{2, 4, 6, 0}, {1, 1, 1, 1}, {1, 3, 5, -1}},  // a direction: all four subtracted
        {{2, 4, 6, 3}, {1, 1, 1, 0}, {1, 3, 5, 3}},
    };
    for (const auto& c : cases) {
        Vec4 out;
        pointDifference(&c.a, &c.b, &out);
        expectVec(out, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    }
}

TEST(Geometry, CombineMayWriteOverItsInput)
{
    Vec4 p{1, 2, 3, 4}, q{10, 20, 30, 40}, separate;
    // Must run before the next call overwrites p: x = 2 * 1 + 0.5 * 10 = 7.
    combine(2, &p, 0.5, &q, &separate);
    combine(2, &p, 0.5, &q, &p);
    expectVec(separate, 7, 14, 21, 28);
    expectVec(p, 7, 14, 21, 28);
}

TEST(Geometry, NormalizeReturnsTheLengthAndKeepsZeroAndW)
{
    Vec4 v{3, 0, 4, 9};
    EXPECT_DOUBLE_EQ(normalize(&v), 5);
    expectVec(v, 0.6, 0, 0.8, 9);
    // Dividing by the zero length would turn x, y and z into NaN.
    Vec4 zero{0, 0, 0, 1};
    EXPECT_EQ(normalize(&zero), 0);
    expectVec(zero, 0, 0, 0, 1);
    Vec4 u{1, 2, 2, 0};
    EXPECT_DOUBLE_EQ(vectorLength(&u), 3);
}

TEST(Geometry, CornerFrameGivesEuclideanPointAndUnitNormal)
{
    // Rational corner: P = (2, 0, 0, 2) is the point (1, 0, 0).
    Vec4 P{2, 0, 0, 2}, A{2, 1, 0, 1}, B{1, 0, 1, 1}, point, normal;
    cornerFrame(&P, &A, &B, &point, &normal);
    expectVec(point, 1, 0, 0, 1);
    // (B - P) x (A - P) = (0, 0, 1) x (1, 1, 0) = (-1, 1, 0), normalised.
    expectVec(normal, -1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0, 0);

    // Both outputs still hold the first corner's result, so a normal left unwritten would fail.
    Vec4 Q{0, 0, 0, 1}, C{1, 1, 1, 1}, D{2, 2, 2, 1};
    cornerFrame(&Q, &C, &D, &point, &normal);  // collinear: zero normal, point still right
    expectVec(normal, 0, 0, 0, 0);
    expectVec(point, 0, 0, 0, 1);
}

TEST(Geometry, ExtendBoxStartsAtTheFirstPoint)
{
    struct Box : Bezier {
        void drawSurface(bool) override {}
        void drawMesh() override {}
        void drawCurvature(int) override {}
        void drawLines(const Vec4*, const Vec4*, double, int) override {}
        void drawNeedles(int, double) override {}
        void flipNormal() override {}
        void evaluate(int) override {}
        void prepare() override {}
    } box;
    // Off zero on every axis: a box begun at the origin would give xMin 0.
    box.extendBox(1, -2, 3);
    EXPECT_EQ(box.boxEmpty, 0);
    EXPECT_EQ(box.xMin, 1);
    EXPECT_EQ(box.xMax, 1);
    EXPECT_EQ(box.yMin, -2);
    EXPECT_EQ(box.zMax, 3);
    box.extendBox(1, -2, 3);
    // Moves only xMin and yMax; z stays flat at 3.
    box.extendBox(-1, 5, 3);
    EXPECT_EQ(box.xMin, -1);
    EXPECT_EQ(box.xMax, 1);
    EXPECT_EQ(box.yMin, -2);
    EXPECT_EQ(box.yMax, 5);
    EXPECT_EQ(box.zMin, 3);
    EXPECT_EQ(box.zMax, 3);
}

}  // namespace
