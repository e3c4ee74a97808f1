#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "objects/Polygon/PolygonMesh.h"
#include "tests/support/TestSupport.h"

namespace {

struct ReadResult {
    std::unique_ptr<PolygonMesh> mesh;
    std::string out;   // what reading printed
    int status;        // what read returned
    std::string next;  // the word after the body
};

// Reads a kind-1 body (everything after the kind word) from a real file, as
// patch 7.
ReadResult readMesh(const std::string& body)
{
    std::string path = writeFile(makeTempDir(), "mesh.txt", body);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ReadResult r{std::make_unique<PolygonMesh>(), "", 0, ""};
    r.mesh->patchNumber = 7;
    testing::internal::CaptureStdout();
    r.status = r.mesh->read(f);
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    char word[32];
    if (std::fscanf(f, "%31s", word) == 1)
        r.next = word;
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

TEST(PolygonMesh, IncidenceListsAreSizedToTheirEntries)
{
    // Fans on both sides of the length where the walk stops scanning.
    for (int fan : {3, 32, 33, 100}) {
        auto r = readMesh(triangleFan(fan));
        const PolygonMesh& m = *r.mesh;
        const MeshVertex& centre = m.vertices[0];
        EXPECT_EQ(centre.incidenceCount, fan);
        EXPECT_EQ(centre.boundary, 0);
        EXPECT_TRUE(isClosedFan(m, 0)) << fan;
        std::set<int> faces(centre.incidentFaces, centre.incidentFaces + centre.incidenceCount);
        EXPECT_EQ(int(faces.size()), fan);  // every entry kept
        // The lists lie one after another in the mesh's tables, each exactly as
        // long as its vertex has incidences.
        const int* next = m.incidenceFaceTable;
        for (int v = 0; v < m.vertexCount; ++v) {
            EXPECT_EQ(m.vertices[v].incidentFaces, next) << fan << " vertex " << v;
            EXPECT_EQ(m.vertices[v].incidentCorners - m.incidenceCornerTable, next - m.incidenceFaceTable);
            next += m.vertices[v].incidenceCount;
        }
        EXPECT_EQ(next - m.incidenceFaceTable, 3 * fan);
    }
}

// The fan walk as written down for the format: linear searches over the list,
// in ascending order. The mesh must put every list in exactly this order, with
// the same boundary flags and the same number of warnings.
struct ReferenceFan {
    std::vector<std::pair<int, int>> entries;  // (face, corner)
    int boundary = 0;
    int warnings = 0;
};

ReferenceFan referenceFan(const std::vector<std::vector<int>>& faces, int vertex)
{
    ReferenceFan r;
    for (int f = 0; f < int(faces.size()); ++f)
        for (int j = 0; j < int(faces[f].size()); ++j)
            if (faces[f][j] == vertex)
                r.entries.push_back({f, j});
    auto& L = r.entries;
    const int m = int(L.size());
    auto prev = [&](int e) {
        const auto& face = faces[size_t(L[size_t(e)].first)];
        return face[(size_t(L[size_t(e)].second) + face.size() - 1) % face.size()];
    };
    auto next = [&](int e) {
        const auto& face = faces[size_t(L[size_t(e)].first)];
        return face[(size_t(L[size_t(e)].second) + 1) % face.size()];
    };
    if (m == 0)
        return r;
    int s = -1;
    for (int j = 0;; ++j) {
        int k = j + 1;
        while (k < m && next(k) != prev(j))
            ++k;
        if (k < m) {
            std::swap(L[size_t(j) + 1], L[size_t(k)]);
            continue;
        }
        if (j == m - 1) {
            r.boundary = next(0) != prev(j);
            return r;
        }
        r.boundary = 1;
        s = j;
        break;
    }
    std::reverse(L.begin(), L.begin() + s + 1);
    for (int j = s; j < m; ++j) {
        int k = j + 1;
        while (k < m && prev(k) != next(j))
            ++k;
        if (k < m)
            std::swap(L[size_t(j) + 1], L[size_t(k)]);
        else if (j < m - 1)
            ++r.warnings;
    }
    std::reverse(L.begin(), L.end());
    return r;
}

TEST(PolygonMesh, FanOrderIsThatOfTheLinearSearch)
{
    // Few vertices and many faces: long lists (beyond the scanned length) full of
    // repeated edges, both orientations, duplicated faces, faces of 1 and 2 corners.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const int vertexCount = 3 + int(random() % 6);
        const int faceCount = 1 + int(random() % 150);
        std::vector<std::vector<int>> faces;
        std::ostringstream body;
        body << vertexCount << " " << faceCount << "\n";
        for (int v = 0; v < vertexCount; ++v)
            body << v << " " << v * v % 7 << " " << v % 3 << "\n";
        for (int f = 0; f < faceCount; ++f) {
            std::vector<int> face;
            if (f > 0 && random() % 5 == 0) {
                face = faces[random() % faces.size()];  // a duplicate
            } else {
                const int n = 1 + int(random() % 5);
                for (int k = 0; k < n; ++k)
                    face.push_back(int(random() % unsigned(vertexCount)));
            }
            body << face.size();
            for (int c : face)
                body << " " << c;
            body << "\n";
            faces.push_back(face);
        }
        auto r = readMesh(body.str());
        int warnings = 0;
        for (int v = 0; v < vertexCount; ++v) {
            ReferenceFan expected = referenceFan(faces, v);
            const MeshVertex& got = r.mesh->vertices[v];
            ASSERT_EQ(got.incidenceCount, int(expected.entries.size()));
            for (int e = 0; e < got.incidenceCount; ++e) {
                EXPECT_EQ(got.incidentFaces[e], expected.entries[size_t(e)].first) << round << " " << v << " " << e;
                EXPECT_EQ(got.incidentCorners[e], expected.entries[size_t(e)].second) << round << " " << v;
            }
            EXPECT_EQ(got.boundary, expected.boundary) << round << " vertex " << v;
            warnings += expected.warnings;
        }
        std::string expectedOut;
        for (int w = 0; w < warnings; ++w)
            expectedOut += "Warning: non-manifold mesh. \n";
        EXPECT_EQ(r.out, expectedOut) << round;
    }
}

// Many copies of one triangle: every vertex meets a dead end at each further
// copy. The walk no longer searches the whole list at every step.
TEST(PolygonMesh, IdenticalFacesWarnOncePerDeadEnd)
{
    const int copies = 20000;
    std::string body = "3 " + std::to_string(copies) + "\n0 0 0\n1 0 0\n0 1 0\n";
    for (int k = 0; k < copies; ++k)
        body += "3 0 1 2\n";
    auto r = readMesh(body);
    EXPECT_EQ(splitLines(r.out).size(), size_t(3 * (copies - 1)));
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(r.mesh->vertices[v].boundary, 1);
        EXPECT_EQ(r.mesh->vertices[v].incidenceCount, copies);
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

// A negative count rejects its own table; the other is read, so that the stream
// stays in step: the word after the body is the next record's kind.
TEST(PolygonMesh, NegativeCountsRejectOnlyTheirTable)
{
    struct Case {
        const char* name;
        const char* body;
        const char* out;
        int vertices, faces;
    } cases[] = {
        {"negative face count", "3 -2\n0 0 0\n1 0 0\n0 1 0\nnext",
         "Warning: mesh in patch 7: negative face count (-2), face table rejected \n", 3, 0},
        {"negative vertex count", "-3 2\n3 0 1 2\n4 0 1 2 3\nnext",
         "Warning: mesh in patch 7: negative vertex count (-3), vertex table rejected; its 2 faces are read and "
         "rejected \n",
         0, 2},
        {"both negative", "-3 -2\nnext",
         "Warning: mesh in patch 7: negative vertex and face counts (-3, -2), mesh tables rejected \n", 0, 0},
    };
    for (const auto& c : cases) {
        auto r = readMesh(c.body);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.mesh->vertexCount, c.vertices) << c.name;
        EXPECT_EQ(r.mesh->faceCount, c.faces) << c.name;
        for (int face = 0; face < r.mesh->faceCount; ++face)
            EXPECT_EQ(r.mesh->faces[face].cornerCount, 0) << c.name;
        EXPECT_EQ(r.next, "next") << c.name;
    }
}

TEST(PolygonMesh, BodyCutShortReadsAsZeros)
{
    // Long numbers: the bytes left could hold every declared number.
    auto r = readMesh("3 2\n1.000000 2.000000 3.000000\n4.000000 5.000000");
    const PolygonMesh& m = *r.mesh;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(m.vertexCount, 3);
    EXPECT_EQ(m.vertices[1].position.x, 4);
    EXPECT_EQ(m.vertices[1].position.y, 5);
    EXPECT_EQ(m.vertices[1].position.z, 0);
    EXPECT_EQ(m.vertices[2].position.x, 0);
    EXPECT_EQ(m.vertices[2].position.w, 1);
    EXPECT_EQ(m.faces[0].cornerCount, 0);
    EXPECT_EQ(m.faces[1].cornerCount, 0);
}

// Each number takes a character and a separator: a body that the rest of the
// file cannot hold is not read at all.
TEST(PolygonMesh, BodyBeyondTheFileIsNotRead)
{
    struct Case {
        const char* body;
        const char* out;
    } cases[] = {
        {"1000000000 0\n1 2 3",
         "Warning: patch 7 declares 3000000000 numbers, more than the 6 bytes left in the file can hold; reading "
         "stops \n"},
        {"1 2147483647\n0 0 0\n",
         "Warning: patch 7 declares 2147483650 numbers, more than the 7 bytes left in the file can hold; reading "
         "stops \n"},
        {"1 0 1 2", "Warning: patch 7 declares 3 numbers, more than the 4 bytes left in the file can hold; reading "
                    "stops \n"},
    };
    for (const auto& c : cases) {
        auto r = readMesh(c.body);
        EXPECT_EQ(r.status, 1) << c.body;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.mesh->vertices, nullptr);
    }
    // One byte more holds the three numbers (the last needs no separator).
    auto r = readMesh("1 0 1 23");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.mesh->vertices[0].position.y, 23);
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
