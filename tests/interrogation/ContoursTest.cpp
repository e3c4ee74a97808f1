#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interrogation/Contours.h"
#include "interrogation/SurfaceField.h"

namespace {

// The triangle (0,0), (1,0), (0,1) in z = 0 with the values 0, 1, 2 at its
// corners: the value is x + 2y, so level L is cut along the line x + 2y = L.
const double corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const double values[3] = {0, 1, 2};

double along(const float* p) { return p[0] + 2 * p[1]; }

}  // namespace

TEST(Contours, OneSegmentPerLevelCrossedOnTheLevelsLine)
{
    const struct {
        ContourLevels levels;
        std::vector<double> crossed;
    } cases[] = {
        {{0.5, {}}, {0.5, 1, 1.5}},         // 2 only touches the corner
        {{0, {-1, 0.25, 3}}, {0.25}},       // listed levels outside the values are not cut
        {{0.001, {}}, {}},                  // more than MaxContoursPerTriangle: cut at the first ones
    };
    for (const auto& c : cases) {
        std::vector<float> segments;
        triangleContours(corners, values, c.levels, segments);
        if (c.levels.step == 0.001) {
            // The level 0 at the corner counts among them, giving no line.
            EXPECT_GE(segments.size(), 6u * (MaxContoursPerTriangle - 1));
            EXPECT_LE(segments.size(), 6u * MaxContoursPerTriangle);
            continue;
        }
        ASSERT_EQ(segments.size(), 6 * c.crossed.size());
        for (size_t k = 0; k < c.crossed.size(); ++k) {
            EXPECT_NEAR(along(&segments[6 * k]), c.crossed[k], 1e-6);
            EXPECT_NEAR(along(&segments[6 * k + 3]), c.crossed[k], 1e-6);
            // From edge to edge of the triangle.
            for (const float* p : {&segments[6 * k], &segments[6 * k + 3]})
                EXPECT_TRUE(std::fabs(p[0]) < 1e-6 || std::fabs(p[1]) < 1e-6 || std::fabs(p[0] + p[1] - 1) < 1e-6);
        }
    }
    std::vector<float> none;
    const double flat[3] = {1, 1, 1}, undefined[3] = {0, NAN, 2};
    triangleContours(corners, flat, ContourLevels{1, {}}, none);
    triangleContours(corners, undefined, ContourLevels{0.5, {}}, none);
    EXPECT_TRUE(none.empty());
}

TEST(Contours, BandsSplitATriangleIntoPartsOfTheRightArea)
{
    // Bands below 0.5, from 0.5 to 1.5 and from 1.5: of the area 1/2, the
    // first holds the corner triangle x + 2y < 0.5 (area 1/16), the last the
    // one with x + 2y >= 1.5 near (0, 1) (area 1/16), the middle the rest.
    const std::vector<double> edges = {0.5, 1.5};
    double area[3] = {0, 0, 0};
    int parts = 0;
    splitTriangleIntoBands(values, edges, [&](int band, int n, const double (*w)[3]) {
        ++parts;
        ASSERT_GE(band, 0);
        ASSERT_LT(band, 3);
        // The polygon's area from its corners' weights (x = w1, y = w2).
        double twice = 0;
        for (int k = 0; k < n; ++k) {
            const double* a = w[k];
            const double* b = w[(k + 1) % n];
            twice += a[1] * b[2] - b[1] * a[2];
        }
        area[band] += std::fabs(twice) / 2;
    });
    EXPECT_EQ(parts, 3);
    EXPECT_NEAR(area[0], 1.0 / 16, 1e-12);
    EXPECT_NEAR(area[2], 1.0 / 16, 1e-12);
    EXPECT_NEAR(area[0] + area[1] + area[2], 0.5, 1e-12);
    EXPECT_EQ(bandOf(0.5, edges), 1);  // an edge belongs to the band above it
    EXPECT_EQ(bandOf(0.49, edges), 0);
    EXPECT_EQ(bandOf(7, edges), 2);
    EXPECT_EQ(bandOf(NAN, edges), -1);
}

TEST(Contours, ALevelAlongAnEdgeIsDrawnOnceWhateverTheRounding)
{
    // Two triangles sharing the edge from (0,0) to (1,0), whose corners lie on
    // the level 90 but for the rounding (one a hair above, one below); the
    // triangle below it has 80 at (0,-1), the one above 100 at (0,1). The line
    // along the shared edge comes once, whole, from the triangle above.
    const double eps = 90 * 1e-15;
    const double above[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, below[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}};
    const double edges[4][2] = {{90 + eps, 90 - eps}, {90 - eps, 90 + eps}, {90, 90}, {90 - eps, 90 - eps}};
    for (const auto& e : edges) {
        std::vector<float> up, down;
        const double vUp[3] = {e[0], e[1], 100}, vDown[3] = {e[0], e[1], 80};
        triangleContours(above, vUp, ContourLevels{10, {}}, up);
        triangleContours(below, vDown, ContourLevels{10, {}}, down);
        EXPECT_TRUE(down.empty());
        ASSERT_EQ(up.size(), 6u);
        EXPECT_NEAR(std::fabs(up[0] - up[3]), 1.0, 1e-6);  // the whole edge
        EXPECT_NEAR(up[1], 0.0, 1e-6);
        EXPECT_NEAR(up[4], 0.0, 1e-6);
    }
}
