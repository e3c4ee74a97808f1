#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "objects/Polygon/PolygonMesh.h"
#include "tests/support/TestSupport.h"

namespace {

struct ReadResult {
    std::unique_ptr<PolygonMesh> mesh;
    std::string out;
};

// Reads a kind-1 body (everything after the kind word) from a real file.
ReadResult readMesh(const std::string& body)
{
    std::string path = writeFile(makeTempDir(), "mesh.txt", body);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ReadResult r{std::make_unique<PolygonMesh>(), ""};
    r.mesh->patchNumber = 7;
    testing::internal::CaptureStdout();
    r.mesh->read(f);
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    std::fclose(f);
    return r;
}

const char* const Tetrahedron =
    "4 4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
    "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";

// An n x n grid of vertices with (n-1)^2 counter-clockwise quads.
std::string quadGrid(int n)
{
    std::ostringstream s;
    s << n * n << " " << (n - 1) * (n - 1) << "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s << i << " " << j << " 0\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            int v = j * n + i;
            s << "4 " << v << " " << v + 1 << " " << v + n + 1 << " " << v + n << "\n";
        }
    return s.str();
}

// A closed fan of `count` triangles around vertex 0.
std::string triangleFan(int count)
{
    std::ostringstream s;
    s << count + 1 << " " << count << "\n0 0 0\n";
    for (int k = 0; k < count; ++k)
        s << std::cos(2 * M_PI * k / count) << " " << std::sin(2 * M_PI * k / count) << " 0\n";
    for (int k = 0; k < count; ++k)
        s << "3 0 " << 1 + k << " " << 1 + (k + 1) % count << "\n";
    return s.str();
}

// Each entry's neighbour across the edge (prev, v) follows it in a fan-ordered list.
bool isClosedFan(const PolygonMesh& m, int vi)
{
    const MeshVertex& v = m.vertices[vi];
    for (int e = 0; e < v.incidenceCount; ++e) {
        const Facet& f = m.faces[v.incidentFaces[e]];
        int prev = f.corners[(v.incidentCorners[e] + f.cornerCount - 1) % f.cornerCount];
        int n = (e + 1) % v.incidenceCount;
        const Facet& g = m.faces[v.incidentFaces[n]];
        int next = g.corners[(v.incidentCorners[n] + 1) % g.cornerCount];
        if (next != prev)
            return false;
    }
    return true;
}

TEST(PolygonMesh, ClosedTetrahedronHasClosedFansAndOutwardNormals)
{
    auto r = readMesh(Tetrahedron);
    EXPECT_EQ(r.out, "");
    const PolygonMesh& m = *r.mesh;
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(m.vertices[v].boundary, 0) << v;
        EXPECT_EQ(m.vertices[v].incidenceCount, 3) << v;
        EXPECT_TRUE(isClosedFan(m, v)) << v;
    }
    // Face 0 (0 2 1) lies in z = 0 and faces away from the solid.
    EXPECT_DOUBLE_EQ(m.faces[0].normal[2], -1);
    // Vertex 3 sits on top: its normal points up and outwards.
    EXPECT_GT(m.vertices[3].normal.z, 0);
    EXPECT_NEAR(vectorLength(&m.vertices[3].normal), 1, 1e-15);
    EXPECT_EQ(m.xMin, 0);
    EXPECT_EQ(m.zMax, 1);
}

TEST(PolygonMesh, BoundaryAndNonManifoldVertices)
{
    struct Case {
        const char* name;
        const char* body;
        const char* out;
        std::set<int> boundary;
    } cases[] = {
        {"single triangle", "3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "", {0, 1, 2}},
        {"bow tie", "5 2\n0 0 0\n1 0 0\n1 1 0\n-1 0 0\n-1 -1 0\n3 0 1 2\n3 0 3 4\n",
         "Warning: non-manifold mesh. \n", {0, 1, 2, 3, 4}},
        {"square of two triangles", "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n", "", {0, 1, 2, 3}},
        // Both ends of the shared edge meet a dead end: one warning each.
        {"opposite orientations", "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 3 2\n",
         "Warning: non-manifold mesh. \nWarning: non-manifold mesh. \n", {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        auto r = readMesh(c.body);
        EXPECT_EQ(r.out, c.out) << c.name;
        for (int v = 0; v < r.mesh->vertexCount; ++v)
            EXPECT_EQ(r.mesh->vertices[v].boundary, c.boundary.count(v) ? 1 : 0) << c.name << " vertex " << v;
    }
}

TEST(PolygonMesh, QuadGridBorderIsBoundaryInteriorIsClosed)
{
    const int n = 5;
    auto r = readMesh(quadGrid(n));
    EXPECT_EQ(r.out, "");
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int v = j * n + i;
            bool border = i == 0 || j == 0 || i == n - 1 || j == n - 1;
            EXPECT_EQ(r.mesh->vertices[v].boundary, border ? 1 : 0) << v;
            if (!border) {
                EXPECT_EQ(r.mesh->vertices[v].incidenceCount, 4);
                EXPECT_TRUE(isClosedFan(*r.mesh, v)) << v;
            }
            EXPECT_DOUBLE_EQ(r.mesh->vertices[v].normal.z, 1) << v;
        }
}

TEST(PolygonMesh, IncidenceArraysGrowFrom40To80To160)
{
    struct Case {
        int fan;
        int capacity;
    } cases[] = {{39, 40}, {40, 80}, {79, 80}, {80, 160}, {100, 160}};
    for (const auto& c : cases) {
        auto r = readMesh(triangleFan(c.fan));
        const MeshVertex& centre = r.mesh->vertices[0];
        EXPECT_EQ(centre.incidenceCount, c.fan);
        EXPECT_EQ(centre.incidenceCapacity, c.capacity) << c.fan;
        EXPECT_EQ(centre.boundary, 0);
        EXPECT_TRUE(isClosedFan(*r.mesh, 0)) << c.fan;
        std::set<int> faces(centre.incidentFaces, centre.incidentFaces + centre.incidenceCount);
        EXPECT_EQ(int(faces.size()), c.fan);  // every entry kept
    }
}

TEST(PolygonMesh, DegenerateFacesAndUnusedVertices)
{
    auto r = readMesh("4 3\n0 0 0\n1 0 0\n0 1 0\n5 5 5\n1 0\n2 0 1\n0\n");
    const PolygonMesh& m = *r.mesh;
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(m.faces[f].normal[0], 1);
        EXPECT_EQ(m.faces[f].normal[1], 0);
        EXPECT_EQ(m.faces[f].normal[2], 0);
    }
    EXPECT_EQ(m.faces[2].cornerCount, 0);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(vectorLength(&m.vertices[v].normal), 0) << v;
    }
    EXPECT_EQ(m.vertices[3].hasFaces, 0);
    EXPECT_EQ(m.vertices[0].hasFaces, 1);
}

TEST(PolygonMesh, BadCornersAreRejectedWithTheirPatchNumber)
{
    struct Case {
        const char* name;
        const char* body;
        const char* out;
        int vertices, faces, acceptedFace;
    } cases[] = {
        {"corner index past the table", "3 2\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n3 0 1 2\n",
         "Warning: mesh in patch 7: face 0 has a corner outside 0 .. 2, face rejected \n", 3, 2, 1},
        {"negative corner index", "3 2\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n3 0 1 2\n",
         "Warning: mesh in patch 7: face 0 has a corner outside 0 .. 2, face rejected \n", 3, 2, 1},
        {"negative corner count", "3 2\n0 0 0\n1 0 0\n0 1 0\n-2\n3 0 1 2\n",
         "Warning: mesh in patch 7: face 0 has a negative corner count (-2), face rejected \n", 3, 2, 1},
        {"negative face count", "3 -2\n",
         "Warning: mesh in patch 7: negative vertex or face count (3, -2), mesh tables rejected \n", 0, 0, -1},
        {"negative vertex count", "-3 1\n",
         "Warning: mesh in patch 7: negative vertex or face count (-3, 1), mesh tables rejected \n", 0, 0, -1},
    };
    for (const auto& c : cases) {
        auto r = readMesh(c.body);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.mesh->vertexCount, c.vertices) << c.name;
        EXPECT_EQ(r.mesh->faceCount, c.faces) << c.name;
        if (c.acceptedFace >= 0) {
            EXPECT_EQ(r.mesh->faces[0].cornerCount, 0) << c.name;
            EXPECT_EQ(r.mesh->faces[c.acceptedFace].cornerCount, 3) << c.name;
        }
    }
}

TEST(PolygonMesh, BodyCutShortReadsAsZeros)
{
    auto r = readMesh("3 2\n1 2 3\n4 5");
    const PolygonMesh& m = *r.mesh;
    ASSERT_EQ(m.vertexCount, 3);
    EXPECT_EQ(m.vertices[1].position.x, 4);
    EXPECT_EQ(m.vertices[1].position.y, 5);
    EXPECT_EQ(m.vertices[1].position.z, 0);
    EXPECT_EQ(m.vertices[2].position.x, 0);
    EXPECT_EQ(m.vertices[2].position.w, 1);
    EXPECT_EQ(m.faces[0].cornerCount, 0);
    EXPECT_EQ(m.faces[1].cornerCount, 0);
}

TEST(PolygonMesh, FaceSizeLimitIsFifty)
{
    auto polygon = [](int n) {
        std::ostringstream s;
        s << n << " 1\n";
        for (int k = 0; k < n; ++k)
            s << std::cos(2 * M_PI * k / n) << " " << std::sin(2 * M_PI * k / n) << " 0\n";
        s << n;
        for (int k = 0; k < n; ++k)
            s << " " << k;
        return s.str() + "\n";
    };
    auto r = readMesh(polygon(50));
    EXPECT_EQ(r.mesh->faces[0].cornerCount, 50);

    FatalCatcher catcher;
    int status = 0;
    std::string path = writeFile(makeTempDir(), "big.txt", polygon(51));
    std::FILE* f = std::fopen(path.c_str(), "r");
    PolygonMesh big;
    testing::internal::CaptureStdout();
    try {
        big.read(f);
    } catch (const FatalStatus& s) {
        status = s.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please increase MAXSIDE [Polygon] to 52");
    EXPECT_EQ(status, 1);
    std::fclose(f);
}

TEST(PolygonMesh, FlippingTwiceRestoresEverything)
{
    auto r = readMesh(Tetrahedron);
    PolygonMesh& m = *r.mesh;
    Vec4 vertexNormal = m.vertices[3].normal;
    double faceNormal = m.faces[1].normal[1];
    m.flipNormal();
    EXPECT_EQ(m.normalFlipped, 1);
    EXPECT_EQ(m.vertices[3].normal.z, -vertexNormal.z);
    EXPECT_EQ(m.faces[1].normal[1], -faceNormal);
    m.flipNormal();
    EXPECT_EQ(m.normalFlipped, 0);
    EXPECT_EQ(m.vertices[3].normal.x, vertexNormal.x);
    EXPECT_EQ(m.vertices[3].normal.z, vertexNormal.z);
    EXPECT_EQ(m.faces[1].normal[1], faceNormal);
    m.release();
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.faces, nullptr);
}

}  // namespace
