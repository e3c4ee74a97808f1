// The cleaning every imported mesh gets: welding, dropped and split faces,
// and the same mesh on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "examples/generators/MeshFiles.h"
#include "import/MeshCleaning.h"
#include "objects/Polygon/PolygonMesh.h"

namespace {

ImportedMesh meshOf(const std::vector<double>& positions, const std::vector<std::vector<int>>& faces)
{
    ImportedMesh m;
    m.positions = positions;
    for (const auto& f : faces) {
        m.faceSizes.push_back(int(f.size()));
        m.corners.insert(m.corners.end(), f.begin(), f.end());
    }
    return m;
}

std::vector<int> faceCorners(const ImportedMesh& m, int face)
{
    size_t first = 0;
    for (int f = 0; f < face; ++f)
        first += size_t(m.faceSizes[size_t(f)]);
    return std::vector<int>(m.corners.begin() + long(first), m.corners.begin() + long(first) + m.faceSizes[size_t(face)]);
}

// Twice the area of a planar polygon in the xy plane (shoelace).
double twiceArea(const ImportedMesh& m, const std::vector<int>& corners)
{
    double a = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        const double* p = &m.positions[size_t(corners[k]) * 3];
        const double* q = &m.positions[size_t(corners[(k + 1) % corners.size()]) * 3];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a;
}

}  // namespace

// One vertex per corner, as STL gives them: welded by position; -0 is 0.
TEST(MeshCleaning, VerticesAtOnePositionAreWelded)
{
    const ImportedMesh raw = meshOf({0, 0, 0, 1, 0, 0, 1, 1, 0,  // first triangle
                                     -0.0, 0, 0, 1, 1, 0, 0, 1, -0.0},
                                    {{0, 1, 2}, {3, 4, 5}});
    const ImportedMesh m = cleanMesh(raw);
    EXPECT_EQ(m.vertexCount(), 4);
    ASSERT_EQ(m.faceCount(), 2);
    EXPECT_EQ(faceCorners(m, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(faceCorners(m, 1), (std::vector<int>{0, 2, 3}));
    EXPECT_FALSE(std::signbit(m.positions[11]));  // the -0 stored as 0
}

TEST(MeshCleaning, DegenerateAndBrokenFacesAreDroppedUnusedVerticesLeftOut)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 5, 5, 5,
                                        0, 2e30, 0, nan, 1, 0, 1, 1, -inf};
    const struct {
        const char* label;
        std::vector<int> face;
        std::vector<int> kept;  // empty: dropped
    } cases[] = {
        {"a triangle", {0, 1, 2}, {0, 1, 2}},
        {"a corner twice in a row", {0, 1, 1, 2}, {0, 1, 2}},
        {"the first corner again at the end", {0, 1, 2, 0}, {0, 1, 2}},
        {"a corner twice: two left", {0, 0, 1}, {}},
        {"no area: three corners on a line", {0, 1, 4}, {}},
        {"two corners", {0, 1}, {}},
        {"a corner outside the vertices", {0, 1, 9}, {}},
        {"a negative corner", {0, -1, 2}, {}},
        {"a corner beyond 1e30", {0, 1, 6}, {}},
        {"a corner not a number", {0, 1, 7}, {}},
        {"an infinite corner", {0, 1, 8}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ImportedMesh m = cleanMesh(meshOf(square, {c.face}));
        if (c.kept.empty()) {
            EXPECT_EQ(m.faceCount(), 0);
            continue;
        }
        ASSERT_EQ(m.faceCount(), 1);
        EXPECT_EQ(int(m.vertexCount()), int(c.kept.size()));  // only the used vertices
        std::vector<double> expected;
        for (int v : c.kept)
            expected.insert(expected.end(), square.begin() + 3 * v, square.begin() + 3 * v + 3);
        EXPECT_EQ(m.positions, expected);
    }
}

// Faces of more corners than a mesh face holds become fans of at most that
// many, covering the polygon once.
TEST(MeshCleaning, LargeFacesAreSplitIntoFans)
{
    for (int n : {MaxSide, MaxSide + 1, 60, 2 * MaxSide + 7}) {
        SCOPED_TRACE(n);
        std::vector<double> ring;
        std::vector<int> face;
        for (int k = 0; k < n; ++k) {
            ring.insert(ring.end(), {std::cos(2 * M_PI * k / n), std::sin(2 * M_PI * k / n), 0.0});
            face.push_back(k);
        }
        const ImportedMesh m = cleanMesh(meshOf(ring, {face}));
        double area = 0;
        int cornersUsed = 0;
        for (int f = 0; f < m.faceCount(); ++f) {
            const std::vector<int> corners = faceCorners(m, f);
            EXPECT_GE(corners.size(), 3u);
            EXPECT_LE(int(corners.size()), MaxSide);
            EXPECT_GT(twiceArea(m, corners), 0);  // each piece keeps the orientation
            area += twiceArea(m, corners);
            cornersUsed += int(corners.size());
        }
        EXPECT_EQ(m.faceCount(), (n - 2 + MaxSide - 3) / (MaxSide - 2));  // the fewest pieces
        EXPECT_NEAR(area, twiceArea(meshOf(ring, {face}), face), 1e-12);
    }
}

// A torus of 360,000 triangles given one vertex per corner, as STL gives
// them, with some corners at -0, repeated corners and faces of no area mixed
// in: one thread and many give the same tables to the bit.
TEST(MeshCleaning, ManyThreadsGiveTheTablesOfOne)
{
    const ImportedMesh torus = torusMesh(5, 1.5, 600, 300, true);
    ImportedMesh raw;
    for (int f = 0; f < torus.faceCount(); ++f) {
        const int* c = &torus.corners[3 * size_t(f)];
        const int kind = f % 97;
        const int n = kind == 1 ? 4 : 3;
        raw.faceSizes.push_back(n);
        for (int k = 0; k < n; ++k) {
            const int v = kind == 1 && k == 3 ? c[2] : kind == 2 ? c[0] : c[k];
            raw.corners.push_back(raw.vertexCount());
            for (int i = 0; i < 3; ++i) {
                const double x = torus.positions[3 * size_t(v) + size_t(i)];
                raw.positions.push_back(kind == 3 && x == 0 ? -0.0 : x);
            }
        }
    }
    const ImportedMesh one = cleanMesh(raw, 1);
    EXPECT_EQ(one.vertexCount(), torus.vertexCount());
    EXPECT_EQ(one.faceCount(), torus.faceCount() - (torus.faceCount() + 94) / 97);
    for (int threads : {2, 5, 16}) {
        SCOPED_TRACE(threads);
        const ImportedMesh many = cleanMesh(raw, threads);
        EXPECT_EQ(many.faceSizes, one.faceSizes);
        EXPECT_EQ(many.corners, one.corners);
        ASSERT_EQ(many.positions.size(), one.positions.size());
        EXPECT_EQ(std::memcmp(many.positions.data(), one.positions.data(), sizeof(double) * one.positions.size()), 0);
    }
}
