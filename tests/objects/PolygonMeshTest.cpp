/*
 * Tests how a polygon mesh is read from text and what is derived from it: fan-ordered incidence
 * lists, boundary flags, normals, the bounding box and the warnings. Small bodies written to
 * temporary files cover single rules and malformed input, and a plain linear-search walk serves as
 * the reference for the fan order. Large generated grids are then read with eight threads and with
 * one, and the results must agree to the last bit. The thread count travels through the
 * environment, so it is set before a read and removed after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "objects/Polygon/PolygonMesh.h"
#include "tests/support/TestSupport.h"

namespace {

// Holds the mesh beyond the life of its file, with the evidence of how the read went. An empty
// next means that no word followed the body.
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
    // The reader weighs the declared counts against the bytes left in the file, so the body has to
    // be a file of exactly this length.
    std::string path = writeFile(makeTempDir(), "mesh.txt", body);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ReadResult r{std::make_unique<PolygonMesh>(), "", 0, ""};
    // Set before reading, since the warnings name the patch by this number.
    r.mesh->patchNumber = 7;
    testing::internal::CaptureStdout();
    r.status = r.mesh->read(f);
    // Text still waiting in the stdio buffer must reach the capture before it is collected.
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    char word[32];
    // This scan starts where read stopped, so it shows whether the stream is still in step with
    // the records.
    if (std::fscanf(f, "%31s", word) == 1)
        r.next = word;
    std::fclose(f);
    return r;
}

// Each edge is used by two faces in opposite directions, 0-2 by face 0 and 2-0 by face 2 for
// instance. That is what lets the fan around each vertex close without a warning.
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
            // For n = 3, i = 1, j = 0 this writes "4 1 2 5 4": along the row, up, and back.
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
    // The remainder joins the last triangle to the first rim vertex: for count = 3 the faces are 0
    // 1 2, 0 2 3 and 0 3 1. Vertex 0 is in all of them, a rim vertex in two.
    for (int k = 0; k < count; ++k)
        s << "3 0 " << 1 + k << " " << 1 + (k + 1) % count << "\n";
    return s.str();
}

// Each entry's neighbour across the edge (prev, v) follows it in a fan-ordered list.
bool isClosedFan(const PolygonMesh& m, int vi)
{
    // In the tetrahedron vertex 0 has prev 1 in face 0, which is next in face 1; prev 3 there is
    // next in face 2; prev 2 there is next in face 0, so the ring closes. A vertex without faces
    // passes, as there is nothing to check.
    const MeshVertex& v = m.vertices[vi];
    const int* faces = m.incidentFaces(v);
    const unsigned char* corners = m.incidentCorners(v);
    for (int e = 0; e < v.incidenceCount; ++e) {
        const Facet& f = m.faces[faces[e]];
        // Adding cornerCount before subtracting 1 keeps the operand from going negative at corner
        // 0: with 3 corners it yields 2.
        int prev = f.corners[(corners[e] + f.cornerCount - 1) % f.cornerCount];
        // The last entry is paired with the first, which is what tells a closed fan from an open
        // one.
        int n = (e + 1) % v.incidenceCount;
        const Facet& g = m.faces[faces[n]];
        int next = g.corners[(corners[n] + 1) % g.cornerCount];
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
    EXPECT_DOUBLE_EQ(m.faceNormal(0).z, -1);
    // Vertex 3 sits on top: its normal points up and outwards.
    EXPECT_GT(m.vertices[3].normal.z, 0);
    // Faces 1, 2 and 3 contribute (0, -1, 0), (-1, 0, 0) and (1, 1, 1) here. The sideways parts
    // cancel and (0, 0, 1) remains.
    EXPECT_NEAR(vectorLength(&m.vertices[3].normal), 1, 1e-15);
    EXPECT_EQ(m.xMin, 0);
    EXPECT_EQ(m.zMax, 1);
}

TEST(PolygonMesh, BoundaryAndNonManifoldVertices)
{
    // out is compared whole, down to the space before the newline, and vertices missing from the
    // boundary set must have the flag 0. In the bow tie two triangles meet at vertex 0 without
    // sharing an edge; in the last case both faces run along their shared edge from 2 to 0, so
    // neither continues the other.
    struct Case {
        const char* name;
        const char* body;
        const char* out;
        std::set<int> boundary;
    } cases[] = {
        {"single triangle", "3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "", {0, 1, 2}},
        {"bow tie", "5 2\n0 0 0\n1 0 0\n1 1 0\n-1 0 0\n-1 -1 0\n3 0 1 2\n3 0 3 4\n",
         "Warning: non-manifold mesh at 1 vertex, the first at (0, 0, 0) \n", {0, 1, 2, 3, 4}},
        {"square of two triangles", "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n", "", {0, 1, 2, 3}},
        // Both ends of the shared edge meet a dead end: one line for both.
        {"opposite orientations", "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 3 2\n",
         "Warning: non-manifold mesh at 2 vertices, the first at (0, 0, 0), (1, 1, 0) \n", {0, 1, 2, 3}},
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
    // With n = 5 there are 16 border vertices and 9 interior ones, the latter with four quads
    // each. The sheet is flat and wound counter-clockwise, so normals on the border point up as
    // well.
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
        // The centre's list is as long as the fan, so 32 and 33 fall on either side of the limit;
        // rim lists have two entries.
        auto r = readMesh(triangleFan(fan));
        const PolygonMesh& m = *r.mesh;
        const MeshVertex& centre = m.vertices[0];
        EXPECT_EQ(centre.incidenceCount, fan);
        EXPECT_EQ(centre.boundary, 0);
        EXPECT_TRUE(isClosedFan(m, 0)) << fan;
        // A set drops repeats, so its size equals the fan only if no face was lost or entered
        // twice while the list was reordered.
        std::set<int> faces(m.incidentFaces(centre), m.incidentFaces(centre) + centre.incidenceCount);
        EXPECT_EQ(int(faces.size()), fan);  // every entry kept
        // The lists lie one after another in the mesh's tables, each exactly as
        // long as its vertex has incidences.
        const int* next = m.incidenceFaceTable;
        for (int v = 0; v < m.vertexCount; ++v) {
            EXPECT_EQ(m.incidentFaces(m.vertices[v]), next) << fan << " vertex " << v;
            EXPECT_EQ(m.incidentCorners(m.vertices[v]) - m.incidenceCornerTable, next - m.incidenceFaceTable);
            next += m.vertices[v].incidenceCount;
        }
        // Each triangle adds one entry per corner. For a fan of 32 the centre has 32 and the rim
        // 32 * 2, together 96 = 3 * 32.
        EXPECT_EQ(next - m.incidenceFaceTable, 3 * fan);
    }
}

// The fan walk as written down for the format: linear searches over the list,
// in ascending order. The mesh must put every list in exactly this order, with
// the same boundary flags and the same number of warnings.
struct ReferenceFan {
    std::vector<std::pair<int, int>> entries;  // (face, corner)
    int boundary = 0;
    // Counts the dead ends met in the second pass; the mesh itself reports a vertex once, however
    // many it has.
    int warnings = 0;
};

// The list starts in ascending (face, corner) order and is sorted in place by swaps, so which of
// several matching entries is taken, and where the displaced one lands, is part of the result. A
// face that names the vertex twice gives two entries.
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
        // The size is added first because the arithmetic is unsigned and 0 - 1 would wrap. In a
        // face of one corner prev and next are both the vertex itself.
        return face[(size_t(L[size_t(e)].second) + face.size() - 1) % face.size()];
    };
    auto next = [&](int e) {
        const auto& face = faces[size_t(L[size_t(e)].first)];
        return face[(size_t(L[size_t(e)].second) + 1) % face.size()];
    };
    // An unused vertex keeps boundary 0. The code below takes an entry 0 for granted.
    if (m == 0)
        return r;
    // First pass: step from each entry across its edge (prev, vertex) to a later entry whose next
    // is that same neighbour. It ends with all entries used, or at a dead end whose index goes
    // into s.
    int s = -1;
    for (int j = 0;; ++j) {
        int k = j + 1;
        while (k < m && next(k) != prev(j))
            ++k;
        if (k < m) {
            std::swap(L[size_t(j) + 1], L[size_t(k)]);
            continue;
        }
        // All entries are chained. The flag depends on whether the last one leads back to the
        // first; a single triangle does not, as its next and prev differ.
        if (j == m - 1) {
            r.boundary = next(0) != prev(j);
            return r;
        }
        r.boundary = 1;
        s = j;
        break;
    }
    // Turning the finished part round puts the starting entry at s, from where the walk goes on in
    // the other direction. For vertex 2 of faces 0 1 2 and 0 2 3, entry (0, 2) finds no next equal
    // to its prev 1, so s = 0; the second pass then matches prev 0 of face 1 with next 0 of face
    // 0.
    std::reverse(L.begin(), L.begin() + s + 1);
    for (int j = s; j < m; ++j) {
        int k = j + 1;
        while (k < m && prev(k) != next(j))
            ++k;
        // With no match the entry already at j + 1 starts a new piece of the fan and the break is
        // counted. The last entry has no successor to miss, so it adds no warning.
        if (k < m)
            std::swap(L[size_t(j) + 1], L[size_t(k)]);
        else if (j < m - 1)
            ++r.warnings;
    }
    // The second pass built the list backwards. Reversing it restores the rule that an entry's
    // prev is the next of the one after it; in the example above the order becomes (1, 1), (0, 2).
    std::reverse(L.begin(), L.end());
    return r;
}

TEST(PolygonMesh, FanOrderIsThatOfTheLinearSearch)
{
    // Few vertices and many faces: long lists (beyond the scanned length) full of
    // repeated edges, both orientations, duplicated faces, faces of 1 and 2 corners.
    std::mt19937 random(7);
    // The seed is fixed, so a failing round can be repeated. The 3 to 8 vertices share up to 150
    // faces, which gives lists of several dozen entries.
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
            // The test for f > 0 comes first because the first face has nothing to duplicate and a
            // remainder by an empty list's size would divide by zero.
            if (f > 0 && random() % 5 == 0) {
                face = faces[random() % faces.size()];  // a duplicate
            } else {
                // One to five corners drawn independently, so a face may name the same vertex more
                // than once.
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
        int broken = 0;
        for (int v = 0; v < vertexCount; ++v) {
            ReferenceFan expected = referenceFan(faces, v);
            const MeshVertex& got = r.mesh->vertices[v];
            // Fatal on purpose: the loop below indexes both lists with this one count.
            ASSERT_EQ(got.incidenceCount, int(expected.entries.size()));
            for (int e = 0; e < got.incidenceCount; ++e) {
                EXPECT_EQ(r.mesh->incidentFaces(got)[e], expected.entries[size_t(e)].first)
                    << round << " " << v << " " << e;
                EXPECT_EQ(r.mesh->incidentCorners(got)[e], expected.entries[size_t(e)].second) << round << " " << v;
            }
            EXPECT_EQ(got.boundary, expected.boundary) << round << " vertex " << v;
            // Adds one per vertex, not one per dead end, to match the count in the mesh's single
            // line.
            broken += expected.warnings > 0 ? 1 : 0;
        }
        // One line for the mesh, with the count of the vertices where a fan broke.
        if (broken == 0) {
            EXPECT_EQ(r.out, "") << round;
        } else {
            const std::string start = "Warning: non-manifold mesh at " + std::to_string(broken) +
                                      (broken == 1 ? " vertex, the first at (" : " vertices, the first at (");
            // Only the start is compared, since the coordinates that follow are not rebuilt here.
            // The newline count then makes sure that nothing else was printed.
            EXPECT_EQ(r.out.compare(0, start.size(), start), 0) << round << ": " << r.out;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << round;
        }
    }
}

// Many copies of one triangle: every vertex meets a dead end at each further
// copy, said in one line. The walk no longer searches the whole list at every step.
TEST(PolygonMesh, IdenticalFacesWarnInOneLine)
{
    // No copy continues another: at vertex 0 each has prev 2 and next 1. Searching the rest of the
    // list at each step would take about 20000 * 20000 / 2 = 2 * 10^8 comparisons per vertex.
    const int copies = 20000;
    std::string body = "3 " + std::to_string(copies) + "\n0 0 0\n1 0 0\n0 1 0\n";
    for (int k = 0; k < copies; ++k)
        body += "3 0 1 2\n";
    auto r = readMesh(body);
    EXPECT_EQ(r.out, "Warning: non-manifold mesh at 3 vertices, the first at (0, 0, 0), (1, 0, 0), (0, 1, 0) \n");
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(r.mesh->vertices[v].boundary, 1);
        EXPECT_EQ(r.mesh->vertices[v].incidenceCount, copies);
    }
}

TEST(PolygonMesh, DegenerateFacesAndUnusedVertices)
{
    // The faces have one, two and no corners, and vertex 3 is in none of them.
    auto r = readMesh("4 3\n0 0 0\n1 0 0\n0 1 0\n5 5 5\n1 0\n2 0 1\n0\n");
    const PolygonMesh& m = *r.mesh;
    // A face without an area reports the fixed direction (1, 0, 0) instead of dividing by a zero
    // length.
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(m.faceNormal(f).x, 1);
        EXPECT_EQ(m.faceNormal(f).y, 0);
        EXPECT_EQ(m.faceNormal(f).z, 0);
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
    // A rejected face keeps its slot with no corners, so faceCount stays 2 and the good face keeps
    // index 1. Corner 3 is the first value outside a table of 3 vertices. After a negative corner
    // count no corners are expected, and the next word opens the next face.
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
    // In the second case the faces are still parsed, corner by corner, though there are no
    // vertices they could refer to. They remain as two empty faces, and the read counts as a
    // success with status 0.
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
    // The header asks for 3 * 3 coordinates and 2 corner counts, 11 numbers, and 45 bytes follow
    // it, so the size check lets the body through. The text ends inside vertex 1: its z, the whole
    // of vertex 2 and both corner counts are missing and read as 0.
    const PolygonMesh& m = *r.mesh;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(m.vertexCount, 3);
    EXPECT_EQ(m.vertices[1].position.x, 4);
    EXPECT_EQ(m.vertices[1].position.y, 5);
    EXPECT_EQ(m.vertices[1].position.z, 0);
    EXPECT_EQ(m.vertices[2].position.x, 0);
    // The weight does not come from the file, so a missing vertex still gets 1.
    EXPECT_EQ(m.vertices[2].position.w, 1);
    EXPECT_EQ(m.faces[0].cornerCount, 0);
    EXPECT_EQ(m.faces[1].cornerCount, 0);
}

// Each number takes a character and a separator: a body that the rest of the
// file cannot hold is not read at all.
TEST(PolygonMesh, BodyBeyondTheFileIsNotRead)
{
    // The number count is 3 per vertex plus 1 per face. The first two cases exceed the largest
    // 32-bit int: 3 * 1000000000, and 3 + 2147483647 = 2147483650. In the third, 3 numbers need at
    // least 3 digits and 2 separators, 5 bytes, and only 4 are left.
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
        // Status 1 tells the caller to stop, and the vertex table has not even been allocated.
        EXPECT_EQ(r.status, 1) << c.body;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.mesh->vertices, nullptr);
    }
    // One byte more holds the three numbers (the last needs no separator).
    auto r = readMesh("1 0 1 23");
    EXPECT_EQ(r.out, "");
    // Only two numbers are present, but the check goes by bytes, and 5 could have held three.
    EXPECT_EQ(r.mesh->vertices[0].position.y, 23);
}

TEST(PolygonMesh, FaceSizeLimitIsFifty)
{
    // A regular n-gon as a single face; reading 50 corners must work and 51 must not.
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

    // Turns the program's fatal exit into a FatalStatus exception, so it has to exist before the
    // read that runs into the limit.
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
    // The message names one more than the 51 corners found, and ends without a newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please increase MAXSIDE [Polygon] to 52");
    EXPECT_EQ(status, 1);
    std::fclose(f);
}

TEST(PolygonMesh, FlippingTwiceRestoresEverything)
{
    auto r = readMesh(Tetrahedron);
    PolygonMesh& m = *r.mesh;
    // Copies are taken first because flipNormal changes the stored normals in place. Negation is
    // exact, so plain equality is enough after one flip and after two.
    Vec4 vertexNormal = m.vertices[3].normal;
    double faceNormal = m.faceNormal(1).y;
    m.flipNormal();
    EXPECT_EQ(m.normalFlipped, 1);
    EXPECT_EQ(m.vertices[3].normal.z, -vertexNormal.z);
    EXPECT_EQ(m.faceNormal(1).y, -faceNormal);
    m.flipNormal();
    EXPECT_EQ(m.normalFlipped, 0);
    EXPECT_EQ(m.vertices[3].normal.x, vertexNormal.x);
    EXPECT_EQ(m.vertices[3].normal.z, vertexNormal.z);
    EXPECT_EQ(m.faceNormal(1).y, faceNormal);
    m.release();
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.faces, nullptr);
}

}  // namespace

namespace {

// A mesh large enough to be read in blocks, written with long words so that
// its blocks span several windows of the file: an n x n grid of a wavy sheet
// with coordinates of 17 digits and zero-padded corner indices, two triangles a
// cell, one line per vertex and per face, followed by the next record.
struct MeshText {
    // The parts stay separate until join, so that a test can change a single line or the declared
    // counts. after begins with its own line break, which leaves a blank line behind the last
    // face.
    std::string header;
    std::vector<std::string> vertices;
    std::vector<std::string> faces;
    std::string after = "\n4 next\n";

    std::string join(const char* lineEnd = "\n") const
    {
        std::string s = header + lineEnd;
        for (const std::string& l : vertices)
            s += l + lineEnd;
        for (const std::string& l : faces)
            s += l + lineEnd;
        return s + after;
    }
};

MeshText wavyGrid(int n)
{
    MeshText t;
    char line[128];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Seventeen significant digits are enough to give back the same double when read.
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g", i / 7.0, j / 3.0, std::sin(i * 0.1) * std::cos(j * 0.07));
            t.vertices.push_back(line);
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int v = j * n + i;
            std::snprintf(line, sizeof line, "3 %09d %09d %09d", v, v + 1, v + n + 1);
            t.faces.push_back(line);
            std::snprintf(line, sizeof line, "3 %09d %09d %09d", v, v + n + 1, v + n);
            t.faces.push_back(line);
        }
    t.header = std::to_string(t.vertices.size()) + " " + std::to_string(t.faces.size());
    return t;
}

// Everything a read leaves: what it printed and returned, how it ended, where
// the stream stands, and every table, doubles by their bits.
std::vector<std::string> readEverything(const std::string& path, const char* threads)
{
    // Has to precede the read, and is undone below so that later tests do not inherit it.
    setenv("ONDRIX_THREADS", threads, 1);
    std::vector<std::string> all;
    auto add = [&](const char* format, auto... values) {
        char line[160];
        std::snprintf(line, sizeof line, format, values...);
        all.push_back(line);
    };
    std::FILE* f = std::fopen(path.c_str(), "r");
    PolygonMesh m;
    m.patchNumber = 3;
    // Both start at -1, which marks the outcome that did not happen: a normal read leaves fatal at
    // -1, a fatal one leaves status there.
    int status = -1, fatal = -1;
    {
        FatalCatcher catcher;
        testing::internal::CaptureStdout();
        try {
            status = m.read(f);
        } catch (const FatalStatus& s) {
            fatal = s.status;
        }
        all.push_back(capturedStdout());
    }
    // Position and end flag are noted before the scan below moves the stream.
    add("status %d fatal %d at %ld end %d", status, fatal, std::ftell(f), std::feof(f) != 0);
    char word[32] = "";
    // word is passed as a pointer and formatted only after fscanf, an argument of the same call,
    // has filled it.
    add("next %d %s", std::fscanf(f, "%31s", word), word);
    std::fclose(f);
    unsetenv("ONDRIX_THREADS");
    // A fatal exit can leave the tables half built, so they are not compared in that case.
    if (fatal >= 0)
        return all;
    // The %a format writes a finite double exactly, so a difference in the last bit becomes a
    // difference in the text.
    add("box %a %a %a %a %a %a empty %d unviewable %d", m.xMin, m.xMax, m.yMin, m.yMax, m.zMin, m.zMax, m.boxEmpty,
        m.unviewablePoints);
    for (int i = 0; i < m.vertexCount; ++i) {
        const MeshVertex& v = m.vertices[i];
        add("v %a %a %a %a n %a %a %a b %d %d", v.position.x, v.position.y, v.position.z, v.position.w, v.normal.x,
            v.normal.y, v.normal.z, v.boundary, v.hasFaces);
        for (int e = 0; e < v.incidenceCount; ++e)
            add(" %d %d", m.incidentFaces(v)[e], m.incidentCorners(v)[e]);
    }
    for (int f = 0; f < m.faceCount; ++f) {
        const Facet& face = m.faces[f];
        const Vec4 n = m.faceNormal(f);
        add("f %d n %a %a %a", face.cornerCount, n.x, n.y, n.z);
        for (int k = 0; k < face.cornerCount; ++k)
            add(" %d", face.corners[k]);
    }
    return all;
}

void expectSameLines(const std::vector<std::string>& got, const std::vector<std::string>& expected,
                     const std::string& name)
{
    // Comparing only the common length keeps mismatch within both lists; a difference in length is
    // reported on its own.
    const size_t n = std::min(got.size(), expected.size());
    const size_t first = size_t(std::mismatch(got.begin(), got.begin() + long(n), expected.begin()).first - got.begin());
    EXPECT_EQ(got.size(), expected.size()) << name;
    // Only the first differing line is shown, since one slip in the stream would alter thousands
    // of lines after it.
    if (first < n)
        ADD_FAILURE() << name << ": line " << first << " is \"" << got[first] << "\", one by one \"" << expected[first]
                      << "\"";
}

}  // namespace

// Read in blocks on eight threads or one by one on one, a file gives the same
// tables, lines, end and position, whatever it holds where.
TEST(PolygonMesh, BlocksReadAsOneByOne)
{
    const MeshText grid = wavyGrid(200);
    const int vertexCount = int(grid.vertices.size());
    struct Case {
        const char* name;
        // Takes the mesh by value, so each case edits its own copy of the grid. The edits sit at
        // widely spread indices to reach different parts of the file.
        std::function<std::string(MeshText)> text;
    } cases[] = {
        {"plain", [](MeshText t) { return t.join(); }},
        {"CRLF and tabs",
         [](MeshText t) {
             for (std::string& l : t.faces)
                 std::replace(l.begin(), l.end(), ' ', '\t');
             return t.join("\r\n");
         }},
        {"a real out of range", [](MeshText t) { t.vertices[25000] = "1e400 0 0"; return t.join(); }},
        {"hexadecimal", [](MeshText t) { t.vertices[30000] = "0 0x1p-2 0"; return t.join(); }},
        {"nan and a point beyond the view",
         [](MeshText t) {
             // One vertex is finite but huge, the other has a nan as its last coordinate; both
             // readings must agree on the box and on the count of unviewable points.
             t.vertices[100] = "1e31 0 0";
             t.vertices[39000] = "0 0 nan";
             return t.join();
         }},
        {"a word after a real", [](MeshText t) { t.vertices[20000] += "abc"; return t.join(); }},
        {"a corner outside", [&](MeshText t) { t.faces[50000] = "3 0 1 " + std::to_string(vertexCount); return t.join(); }},
        {"a negative corner count", [](MeshText t) { t.faces[60000] = "-3"; return t.join(); }},
        {"an index with a point", [](MeshText t) { t.faces[10] = "3 1 2.5 3"; return t.join(); }},
        {"a face of 51 corners",
         [](MeshText t) {
             // One corner over the limit, deep in the face table, so the read ends fatally. What
             // is compared then is the printed text, the exit status and the position.
             t.faces[70000] = "51";
             for (int k = 0; k < 51; ++k)
                 t.faces[70000] += " " + std::to_string(k);
             return t.join();
         }},
        {"long faces and empty ones",
         [](MeshText t) {
             // The longest face allowed, directly followed by an empty one and one of two corners:
             // line lengths and corner counts jump within a few lines.
             t.faces[100] = "50";
             for (int k = 0; k < 50; ++k)
                 t.faces[100] += " " + std::to_string(k * 3);
             t.faces[101] = "0";
             t.faces[102] = "2 5 6";
             return t.join();
         }},
        {"fewer faces declared",
         [](MeshText t) {
             // Ten faces are left over after the declared ones, so the reader must stop in front
             // of the first of them and the next word is its "3".
             t.header = std::to_string(t.vertices.size()) + " " + std::to_string(t.faces.size() - 10);
             return t.join();
         }},
        {"cut in the vertices", [](MeshText t) { return t.join().substr(0, 2000000); }},
        {"cut in the faces", [](MeshText t) { return t.join().substr(0, 4000000); }},
        {"cut after the last digit",
         [](MeshText t) {
             t.after = "";
             // Dropping the final line break makes the last digit the last byte of the file, with
             // no separator to end the number.
             return t.join().substr(0, t.join().size() - 1);
         }},
        {"ends in white space",
         [](MeshText t) {
             // Nothing but blanks follows, so the stream position and the end flag show how far
             // each way of reading went.
             t.after = "  \n\n";
             return t.join();
         }},
    };
    const std::string dir = makeTempDir();
    for (const Case& c : cases) {
        const std::string path = writeFile(dir, "mesh.txt", c.text(grid));
        // The reading on one thread is the standard, the one on eight threads is judged by it.
        expectSameLines(readEverything(path, "8"), readEverything(path, "1"), c.name);
    }
}

// The vertex normals are the sums of their faces' cross products in face
// order, normalised: the same bits as summing face by face.
TEST(PolygonMesh, NormalsSumFaceByFace)
{
    const MeshText grid = wavyGrid(120);
    const std::string path = writeFile(makeTempDir(), "mesh.txt", grid.join());
    setenv("ONDRIX_THREADS", "8", 1);
    std::FILE* f = std::fopen(path.c_str(), "r");
    PolygonMesh m;
    ASSERT_EQ(m.read(f), 0);
    std::fclose(f);
    unsetenv("ONDRIX_THREADS");
    std::vector<double> sum(size_t(m.vertexCount) * 3, 0.0);
    // The faces of the grid are all triangles, so corners 0 to 2 cover them. The cross product is
    // taken at corner 1, and its length is twice the face's area, which weights the sum.
    for (int k = 0; k < m.faceCount; ++k) {
        const int* c = m.faces[k].corners;
        const Vec4& p0 = m.vertices[c[0]].position;
        const Vec4& p1 = m.vertices[c[1]].position;
        const Vec4& p2 = m.vertices[c[2]].position;
        const double a[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        const double b[3] = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        // Floating-point addition depends on the order, so the sum must run through the faces by
        // index. Partial sums added up per thread could differ in the last bit and fail the exact
        // comparison below.
        for (int j = 0; j < 3; ++j)
            for (int d = 0; d < 3; ++d)
                sum[size_t(c[j]) * 3 + size_t(d)] += n[d];
    }
    for (int i = 0; i < m.vertexCount; ++i) {
        const double* s = &sum[size_t(i) * 3];
        // Never zero here: the triangles are counter-clockwise seen from above, so each adds a
        // positive z to its vertices.
        const double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        ASSERT_EQ(m.vertices[i].normal.x, s[0] / l) << i;
        ASSERT_EQ(m.vertices[i].normal.y, s[1] / l) << i;
        ASSERT_EQ(m.vertices[i].normal.z, s[2] / l) << i;
    }
}

// The program prints the same lines, in the same order, whether it reads its
// meshes in blocks or one by one: warnings of faces before and after a block
// ends, non-manifold fans in many parts, points beyond the view, then the
// records after the meshes.
TEST(PolygonMeshProgram, SameLinesOnOneThreadAndOnMany)
{
    MeshText first = wavyGrid(150);
    for (int k = 0; k < 40; ++k)
        first.faces.push_back(first.faces[size_t(k) * 500]);  // each edge now has three faces
    // Neither a face copied above, whose indices end at 39 * 500 = 19500, nor one of the copies,
    // which start at 44402. The grid has 22500 vertices, so the last index is far outside.
    first.faces[30000] = "3 0 1 999999";
    first.vertices[777] = "0 2e30 0";
    // Counted anew, because 40 faces were added after wavyGrid wrote the header.
    first.header = std::to_string(first.vertices.size()) + " " + std::to_string(first.faces.size());
    first.after = "\n";
    MeshText second = wavyGrid(130);
    // Two small meshes follow the second grid. The negative face count of the first costs it only
    // its face table, so the triangle after it is still read in step.
    second.after = "\n1\n3 -1\n0 0 0\n1 0 0\n0 1 0\n1\n3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    const std::string dir = makeTempDir();
    writeFile(dir, "meshes.ox", "group 1 sheets\n1\n" + first.join() + "1\n" + second.join());
    auto lines = [&](const char* threads) {
        ProgramRun run = runOndrix({"meshes.ox"}, dir, LoadDoneMarker, 60, {std::string("ONDRIX_THREADS=") + threads});
        // The elapsed time differs from run to run and is masked; the rest of the output must
        // match to the letter.
        return std::regex_replace(run.out, std::regex("time used: [0-9]+"), "time used: T");
    };
    const std::string many = lines("8");
    EXPECT_EQ(many, lines("1"));
    // Two runs that both failed early could print equal text, so these lines make sure that the
    // meshes were really read: two grids and two small meshes give 4 patches.
    EXPECT_NE(many.find("Total number of patches: 4"), std::string::npos) << many;
    EXPECT_NE(many.find("Warning: non-manifold mesh at "), std::string::npos) << many;
    EXPECT_NE(many.find("face 30000 has a corner outside"), std::string::npos) << many;
}
