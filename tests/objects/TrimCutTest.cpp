// Cutting a sampled patch's cells along its face's boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/TrimCut.h"
#include "objects/TrimRegion.h"

namespace {

// A closed polyline as one curve of a region.
std::vector<TrimPoint> circle(double cs, double ct, double r, int n, bool clockwise)
{
    std::vector<TrimPoint> c;
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n * (clockwise ? -1 : 1);
        c.push_back({cs + r * std::cos(a), ct + r * std::sin(a)});
    }
    return c;
}

std::vector<TrimPoint> rectangle(double s0, double t0, double s1, double t1)
{
    return {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}, {s0, t0}};
}

// Area of a closed polyline (shoelace), any direction.
double polylineArea(const std::vector<TrimPoint>& c)
{
    double a = 0;
    for (size_t k = 1; k < c.size(); ++k)
        a += c[k - 1].s * c[k].t - c[k].s * c[k - 1].t;
    return std::fabs(a) / 2;
}

struct Region {
    TrimRegion region;
    double area;  // of the inside, worked out from the polylines
};

// Triangle corners in (u, v).
TrimPoint cornerOf(const TrimCut& cut, unsigned i, int N)
{
    if (i < cut.sampleCount)
        return TrimPoint{double(i / unsigned(N + 1)) / N, double(i % unsigned(N + 1)) / N};
    return cut.cuts[i - cut.sampleCount];
}

TrimCut cutAt(const TrimRegion& r, int N, const TrimWindow& w = TrimWindow{0, 1, 0, 1})
{
    std::vector<double> trim((N + 1) * (N + 1));
    fillSampleTrim(r, w, N, trim.data());
    return cutTrimmedCells(trimLoops(r), w, N, trim.data());
}

}  // namespace

// The polylines of a face's edges, in any order and direction, make closed loops.
TEST(TrimCut, EdgesChainIntoLoops)
{
    TrimRegion r;
    r.curves = {{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}},
                {{0.1, 0.1}, {0.1, 0.9}, {0.9, 0.9}},
                {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}},
                {{0.4, 0.4}, {0.6, 0.4}}};
    const auto loops = trimLoops(r);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].size(), 4u);
    EXPECT_EQ(loops[1].size(), 4u);
    double area = 0;
    for (auto loop : loops) {
        loop.push_back(loop.front());
        area += polylineArea(loop);
    }
    EXPECT_NEAR(area, 0.64 + 0.04, 1e-15);
}

// At every cell size the triangles cover exactly the inside: their area is
// the region's, every one is counter-clockwise and lies inside, whether the
// holes and slots are far smaller or narrower than a cell or not.
TEST(TrimCut, TrianglesCoverTheInsideAtEveryCellSize)
{
    std::vector<std::pair<std::string, Region>> regions;
    {
        Region r;
        r.region.curves = {rectangle(0.1, 0.1, 0.9, 0.9), rectangle(0.4, 0.4, 0.6, 0.6)};
        r.area = 0.64 - 0.04;
        regions.push_back({"square with a square hole", r});
    }
    {
        // 36 small holes (a tenth of a level-0 cell... a thirtieth) and a slot
        // narrower than a cell at every level up to 6, in a notched outline.
        Region r;
        std::vector<TrimPoint> outline = {{0.02, 0.02}, {0.98, 0.02}, {0.98, 0.98}, {0.6, 0.98},
                                          {0.6, 0.8},   {0.4, 0.8},   {0.4, 0.98},  {0.02, 0.98}, {0.02, 0.02}};
        r.region.curves.push_back(outline);
        r.area = polylineArea(outline);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                auto c = circle(0.1 + 0.13 * i, 0.08 + 0.1 * j, 0.004, 24, (i + j) % 2 == 1);
                r.area -= polylineArea(c);
                r.region.curves.push_back(c);
            }
        auto slot = rectangle(0.1, 0.7, 0.9, 0.7 + 0.004);
        r.area -= polylineArea(slot);
        r.region.curves.push_back(slot);
        regions.push_back({"plate", r});
    }
    {
        // A web 0.002 wide between two slots.
        Region r;
        r.region.curves = {rectangle(0, 0, 1, 1), rectangle(0.2, 0.3, 0.499, 0.7), rectangle(0.501, 0.3, 0.8, 0.7)};
        r.area = 1 - 2 * 0.299 * 0.4;
        regions.push_back({"web", r});
    }
    for (const auto& [name, r] : regions)
        for (int level = 0; level <= 6; ++level) {
            const int N = 1 << level;
            SCOPED_TRACE(name + " at level " + std::to_string(level));
            const TrimCut cut = cutAt(r.region, N);
            double area = 0;
            bool allInside = true, allCounterClockwise = true;
            for (size_t k = 0; k + 2 < cut.triangles.size(); k += 3) {
                const TrimPoint a = cornerOf(cut, cut.triangles[k], N), b = cornerOf(cut, cut.triangles[k + 1], N),
                                c = cornerOf(cut, cut.triangles[k + 2], N);
                const double twice = (b.s - a.s) * (c.t - a.t) - (b.t - a.t) * (c.s - a.s);
                allCounterClockwise = allCounterClockwise && twice > 0;
                area += twice / 2;
                const double cs = (a.s + b.s + c.s) / 3, ct = (a.t + b.t + c.t) / 3;
                allInside = allInside && trimDistance(r.region, cs, ct) > -1e-6;
            }
            EXPECT_TRUE(allCounterClockwise);
            EXPECT_TRUE(allInside);
            // Clipper's grid, 2^-20 of a cell, along the boundary's length (at most 7).
            EXPECT_NEAR(area, r.area, 7.0 / (1 << 20) / N);
            for (const TrimPoint& p : cut.cuts)
                EXPECT_GT(trimDistance(r.region, p.s, p.t), -1e-6);
        }
}

// A patch's window in the face: the loops are cut to its square; the parts
// of the face beyond it do not count.
TEST(TrimCut, OnlyThePatchsPartOfTheFace)
{
    Region r;
    r.region.curves = {rectangle(0, 0, 4, 2), circle(1.5, 0.5, 0.25, 64, true)};
    // The patch [1, 2] x [0, 1] of the face, running against the face's s.
    const TrimWindow w{2, 1, 0, 1};
    const TrimCut cut = cutAt(r.region, 4, w);
    double area = 0;
    for (size_t k = 0; k + 2 < cut.triangles.size(); k += 3) {
        const TrimPoint a = cornerOf(cut, cut.triangles[k], 4), b = cornerOf(cut, cut.triangles[k + 1], 4),
                        c = cornerOf(cut, cut.triangles[k + 2], 4);
        area += ((b.s - a.s) * (c.t - a.t) - (b.t - a.t) * (c.s - a.s)) / 2;
    }
    EXPECT_NEAR(std::fabs(area), 1 - polylineArea(circle(1.5, 0.5, 0.25, 64, true)), 1e-6);
    // Nothing of the face outside: an empty window gives no triangle.
    EXPECT_TRUE(cutAt(r.region, 4, TrimWindow{5, 6, 0, 1}).triangles.empty());
}
