#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "objects/Polygon/MeshDetail.h"
#include "objects/Polygon/PolygonMesh.h"
#include "tests/support/TestSupport.h"

namespace {

// A torus of n x n vertices (radii 2 and 1, about the z axis) in quads, seen
// from any side with vertices facing the eye and away from it over one another;
// `far` adds a triangle with a vertex that far out along x.
std::unique_ptr<PolygonMesh> torus(int n, double far = 0)
{
    std::ostringstream s;
    s.precision(17);
    const int extra = far != 0 ? 3 : 0;
    s << n * n + extra << " " << n * n + (extra ? 1 : 0) << "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = 2 * M_PI * i / n, v = 2 * M_PI * j / n;
            s << (2 + std::cos(v)) * std::cos(u) << " " << (2 + std::cos(v)) * std::sin(u) << " " << std::sin(v)
              << "\n";
        }
    if (extra)
        s << "0 0 0\n" << far << " 0 0\n0 1 0\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * n + i, b = j * n + (i + 1) % n, c = ((j + 1) % n) * n + (i + 1) % n,
                      d = ((j + 1) % n) * n + i;
            s << "4 " << a << " " << b << " " << c << " " << d << "\n";
        }
    if (extra)
        s << "3 " << n * n << " " << n * n + 1 << " " << n * n + 2 << "\n";
    const std::string path = writeFile(makeTempDir(), "torus.txt", s.str());
    std::FILE* f = std::fopen(path.c_str(), "r");
    auto mesh = std::make_unique<PolygonMesh>();
    testing::internal::CaptureStdout();
    mesh->read(f);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    return mesh;
}

// The triangles the faces give under a merge: each face's fan (i+1, i+2, 0)
// with its corners' stand-ins, those that collapse left out.
std::vector<unsigned> fansUnder(const PolygonMesh& mesh, const std::vector<unsigned>& of)
{
    std::vector<unsigned> t;
    for (int f = 0; f < mesh.faceCount; ++f) {
        const Facet& face = mesh.faces[f];
        for (int i = 0; i + 2 < face.cornerCount; ++i) {
            const unsigned a = of[face.corners[i + 1]], b = of[face.corners[i + 2]], d = of[face.corners[0]];
            if (a != b && b != d && a != d)
                t.insert(t.end(), {a, b, d});
        }
    }
    return t;
}

// Screen axes of s pixels per unit, turned by `degrees` about the axis (1, 1, 0) / sqrt 2.
struct Axes {
    double a[2][3];
};
Axes turned(double s, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180), n = std::sin(degrees * M_PI / 180) / std::sqrt(2.0);
    // The first two rows of the rotation about (1, 1, 0) / sqrt 2.
    return {{{s * (c + (1 - c) / 2), s * (1 - c) / 2, s * n}, {s * (1 - c) / 2, s * (c + (1 - c) / 2), -s * n}}};
}

// Each vertex stands in for itself or is stood in for by an earlier vertex that
// stands for itself, and the stand-ins are listed in vertex order.
void expectFirstOfEachCell(const MeshLevel& level)
{
    std::vector<unsigned> kept;
    for (size_t v = 0; v < level.vertexOf.size(); ++v) {
        const unsigned r = level.vertexOf[v];
        ASSERT_LE(r, v);
        ASSERT_EQ(level.vertexOf[r], r) << v;
        if (r == v)
            kept.push_back(r);
    }
    EXPECT_EQ(level.kept, kept);
}

// However many threads make it, the merge is the same; and a coarser level of
// the same grid derived from a finer one's stand-ins and triangles is the one
// made from every vertex, triangles in the same order.
TEST(MeshDetail, DerivedAndParallelMergesEqualTheDirectOne)
{
    const std::unique_ptr<PolygonMesh> mesh = torus(560);  // 313,600 vertices: up to 4 threads' ranges
    const struct {
        double pixelsPerUnit, degrees;
        int fine, coarse;
    } table[] = {
        {12, 0, 1, 2},   {12, 0, 1, 4},  {12, 35, 1, 2}, {12, 35, 2, 3},
        {40, 100, 1, 3}, {3, 60, 1, 2},  {3, 60, 2, 5},  // nearly everything in few cells
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.pixelsPerUnit << " px/unit, turned " << row.degrees << ", level "
                                        << row.fine << " to " << row.coarse);
        const Axes axes = turned(row.pixelsPerUnit, row.degrees);
        const MeshLevel serial = mergeMesh(*mesh, axes.a, row.fine, 1);
        expectFirstOfEachCell(serial);
        EXPECT_TRUE(serial.nests);
        EXPECT_LT(serial.kept.size(), size_t(mesh->vertexCount) / 2);
        for (int threads : {2, 3, 16}) {
            const MeshLevel parallel = mergeMesh(*mesh, axes.a, row.fine, threads);
            EXPECT_EQ(parallel.vertexOf, serial.vertexOf) << threads << " threads";
            EXPECT_EQ(parallel.kept, serial.kept) << threads << " threads";
        }

        MeshLevel derived = serial;
        derived.triangles = fansUnder(*mesh, serial.vertexOf);
        derived.trianglesKnown = true;
        ASSERT_TRUE(coarsenMerge(*mesh, derived, row.coarse));
        const MeshLevel direct = mergeMesh(*mesh, axes.a, row.coarse, 4);
        EXPECT_EQ(derived.exponent, row.coarse);
        EXPECT_EQ(derived.vertexOf, direct.vertexOf);
        EXPECT_EQ(derived.kept, direct.kept);
        EXPECT_EQ(derived.triangles, fansUnder(*mesh, direct.vertexOf));
        EXPECT_LT(derived.kept.size(), serial.kept.size());
    }
}

// A vertex beyond the range of the cell keys shares its key with others that do
// not share its coarser cell: such a merge derives none, nor a level not coarser.
TEST(MeshDetail, MergeBeyondTheKeysDerivesNothing)
{
    const Axes axes = turned(12, 0);
    const struct {
        double far;
        bool nests;
    } table[] = {{3, true}, {1e6, false}, {HUGE_VAL, true}};  // an infinite point stays out of every grid alike
    for (const auto& row : table) {
        SCOPED_TRACE(row.far);
        const std::unique_ptr<PolygonMesh> mesh = torus(40, row.far);
        MeshLevel level = mergeMesh(*mesh, axes.a, 1, 1);
        EXPECT_EQ(level.nests, row.nests);
        const std::vector<unsigned> before = level.vertexOf;
        EXPECT_EQ(coarsenMerge(*mesh, level, 2), row.nests);
        if (row.nests)
            EXPECT_EQ(level.vertexOf, mergeMesh(*mesh, axes.a, 2, 1).vertexOf);
        else
            EXPECT_EQ(level.vertexOf, before);
        EXPECT_FALSE(coarsenMerge(*mesh, level, level.exponent));
    }
}

}  // namespace
