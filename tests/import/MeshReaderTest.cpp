// Mesh files through assimp, and the cleaning every mesh gets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "examples/generators/MeshFiles.h"
#include "import/MeshReader.h"
#include "objects/Polygon/PolygonMesh.h"
#include "tests/support/TestSupport.h"

namespace {

// The flat layout cleanMesh takes: three positions per vertex, one size per face, and the corners
// of all faces end to end. Faces {0, 1, 2} and {3, 4, 5} give sizes {3, 3} and corners {0, 1, 2,
// 3, 4, 5}. The corner indices are not checked here, so a test can hand over negative ones or ones
// past the last vertex.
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

// A mesh stores no face offsets, so the start of a face is the sum of the sizes before it: with
// sizes {3, 3}, face 1 begins at corner 3. The face index must be below faceCount(); callers
// assert the count or loop up to it first.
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
    // The modulo joins the last corner to the first, closing the ring. The sum is signed: the
    // counter-clockwise unit square gives 2, the same square clockwise -2. z is ignored.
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
    // Six raw vertices at four distinct positions. Vertex 3 repeats vertex 0 except for the sign
    // of its zero x, and vertex 4 repeats vertex 2.
    const ImportedMesh raw = meshOf({0, 0, 0, 1, 0, 0, 1, 1, 0,  // first triangle
                                     -0.0, 0, 0, 1, 1, 0, 0, 1, -0.0},
                                    {{0, 1, 2}, {3, 4, 5}});
    const ImportedMesh m = cleanMesh(raw);
    EXPECT_EQ(m.vertexCount(), 4);
    // Fatal, because faceCorners would index past faceSizes if a face were missing.
    ASSERT_EQ(m.faceCount(), 2);
    EXPECT_EQ(faceCorners(m, 0), (std::vector<int>{0, 1, 2}));
    // Raw corner 3 falls on vertex 0 and 4 on vertex 2, while 5 is a new position and becomes
    // vertex 3.
    EXPECT_EQ(faceCorners(m, 1), (std::vector<int>{0, 2, 3}));
    // Index 11 is the z of vertex 3, given as -0.0. An equality test would pass for either zero,
    // so the sign bit is read.
    EXPECT_FALSE(std::signbit(m.positions[11]));  // the -0 stored as 0
}

TEST(MeshCleaning, DegenerateAndBrokenFacesAreDroppedUnusedVerticesLeftOut)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Nine vertices, 0 to 8, so 9 is the first index out of range. Vertex 4 lies on the line
    // through 0 and 1. Vertices 6, 7 and 8 each have one bad coordinate: too large though finite,
    // not a number, and infinite.
    const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 5, 5, 5,
                                        0, 2e30, 0, nan, 1, 0, 1, 1, -inf};
    const struct {
        const char* label;
        std::vector<int> face;
        // These indices refer to the raw vertices above, not to the renumbered ones of the cleaned
        // mesh.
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
        // The cleaned vertices stand in the order the face first uses them, so the expected
        // positions can be gathered from the kept corners. Comparing exactly also shows that
        // cleaning leaves the coordinates unrounded.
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
    // The largest face that stays whole, the first that must be split, and two larger ones that
    // end in a partly filled piece.
    for (int n : {MaxSide, MaxSide + 1, 60, 2 * MaxSide + 7}) {
        SCOPED_TRACE(n);
        std::vector<double> ring;
        std::vector<int> face;
        for (int k = 0; k < n; ++k) {
            // The ring runs counter-clockwise, so its area is positive and each piece's must be
            // too.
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
            // Positive pieces whose areas add up to the whole polygon's rule out both gaps and
            // overlaps.
            area += twiceArea(m, corners);
            cornersUsed += int(corners.size());
        }
        // A polygon of n corners is worth n - 2 triangles and a piece holds at most MaxSide - 2 of
        // them, so this is that quotient rounded up. With a MaxSide of 50, 50 corners give 95 / 48
        // = 1 piece and 51 give 96 / 48 = 2.
        EXPECT_EQ(m.faceCount(), (n - 2 + MaxSide - 3) / (MaxSide - 2));  // the fewest pieces
        EXPECT_NEAR(area, twiceArea(meshOf(ring, {face}), face), 1e-12);
    }
}

TEST(MeshFileChecks, CutAndBrokenFilesAreToldFromWholeOnes)
{
    const std::string dir = makeTempDir();
    const ImportedMesh torus = torusMesh(5, 1.5, 8, 4, true);
    ASSERT_TRUE(writePlyFile(torus, dir + "/a.ply", false));
    ASSERT_TRUE(writePlyFile(torus, dir + "/b.ply", true));
    ASSERT_TRUE(writeStlFile(torus, dir + "/a.stl", false));
    ASSERT_TRUE(writeStlFile(torus, dir + "/b.stl", true));
    const std::string asciiPly = readFile(dir + "/a.ply"), binaryPly = readFile(dir + "/b.ply");
    const std::string asciiStl = readFile(dir + "/a.stl"), binaryStl = readFile(dir + "/b.stl");
    // Promises three vertices and one face, so the cases built on it differ only in the face's
    // list: "4 0 1 2" announces four indices and supplies three.
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                               "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    // The flag ply picks the checker and whole is the verdict expected. Some cuts fit the format:
    // a binary STL facet takes 50 bytes, so dropping 50 leaves whole records but one fewer than
    // the header counts.
    const struct {
        const char* label;
        std::string text;
        bool ply, whole;
    } cases[] = {
        {"ASCII PLY", asciiPly, true, true},
        {"binary PLY", binaryPly, true, true},
        {"ASCII PLY without its last line", asciiPly.substr(0, asciiPly.rfind('\n', asciiPly.size() - 2)), true, false},
        {"binary PLY one byte short", binaryPly.substr(0, binaryPly.size() - 1), true, false},
        {"PLY cut in its header", asciiPly.substr(0, 60), true, false},
        // Once let through, and assimp read it for ever: the program hung.
        {"PLY whose end_header is not a line of its own",
         asciiPly.substr(0, asciiPly.find("\nend_header")) + "\b" + asciiPly.substr(asciiPly.find("end_header")), true,
         false},
        {"PLY of a billion vertices in a few bytes",
         "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\nend_header\n1234", true,
         false},
        {"PLY with a negative list count", header + "0 0 0\n1 0 0\n0 1 0\n-3 0 1 2\n", true, false},
        {"PLY with a smaller list than its count", header + "0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", true, false},
        {"ASCII STL", asciiStl, false, true},
        {"binary STL", binaryStl, false, true},
        {"ASCII STL without endsolid", asciiStl.substr(0, asciiStl.find("endsolid")), false, false},
        {"ASCII STL cut between facets", asciiStl.substr(0, asciiStl.find("facet", 400)), false, false},
        {"binary STL one facet short", binaryStl.substr(0, binaryStl.size() - 50), false, false},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so that a reason left by an earlier refusal cannot pass for this
        // one's.
        std::string reason;
        // The length goes along with the pointer because binary files contain zero bytes.
        const bool whole = c.ply ? plyComplete(c.text.data(), c.text.size(), reason)
                                 : stlComplete(c.text.data(), c.text.size(), reason);
        EXPECT_EQ(whole, c.whole) << c.label << ": " << reason;
        // The contract runs both ways: a refusal must give a reason, and a whole file must leave
        // it empty.
        EXPECT_EQ(reason.empty(), c.whole) << c.label;
    }
}

// One torus in every format: the same vertices and faces after the reading.
TEST(MeshFiles, EveryFormatGivesTheSameMesh)
{
    const std::string dir = makeTempDir();
    // The torus closes on itself in both directions, so it has 12 * 6 = 72 vertices and 2 * 72 =
    // 144 triangles, with no doubled seam.
    const int nu = 12, nv = 6;
    const ImportedMesh torus = torusMesh(5, 1.5, nu, nv, true);
    ASSERT_TRUE(writeObjFile(torus, dir + "/t.obj"));
    ASSERT_TRUE(writeStlFile(torus, dir + "/t.stl", false));
    ASSERT_TRUE(writeStlFile(torus, dir + "/b.stl", true));
    ASSERT_TRUE(writePlyFile(torus, dir + "/t.ply", false));
    ASSERT_TRUE(writePlyFile(torus, dir + "/b.ply", true));
    const struct {
        const char* name;
        MeshFormat format;
    } files[] = {{"t.obj", MeshFormat::Obj},
                 {"t.stl", MeshFormat::Stl},
                 {"b.stl", MeshFormat::Stl},
                 {"t.ply", MeshFormat::Ply},
                 {"b.ply", MeshFormat::Ply}};
    std::vector<ImportedMesh> meshes;
    for (const auto& f : files) {
        ImportedScene scene;
        std::string reason;
        ASSERT_TRUE(readMeshFile(dir + "/" + f.name, f.format, scene, reason)) << f.name << ": " << reason;
        // Must hold before the first mesh of the first group is taken below.
        ASSERT_EQ(scene.meshCount(), 1) << f.name;
        meshes.push_back(scene.groups[0].meshes[0]);
        // STL brings 144 * 3 = 432 separate corners, so 72 here also proves the welding.
        EXPECT_EQ(meshes.back().vertexCount(), nu * nv) << f.name;
        EXPECT_EQ(meshes.back().faceCount(), 2 * nu * nv) << f.name;
    }
    // STL lists every triangle's corners anew: after welding the vertices come
    // in the order of first use, so compare positions corner by corner, to
    // single precision (assimp reads the text formats to within a unit in
    // the last place of a float).
    for (size_t k = 1; k < meshes.size(); ++k) {
        SCOPED_TRACE(files[k].name);
        // Equal lengths keep the loop below inside both meshes. Corner c must be the same point in
        // each, so the formats have to agree on the order of faces and of corners within them.
        ASSERT_EQ(meshes[k].corners.size(), meshes[0].corners.size());
        for (size_t c = 0; c < meshes[0].corners.size(); ++c)
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(meshes[k].positions[size_t(meshes[k].corners[c]) * 3 + size_t(i)],
                            meshes[0].positions[size_t(meshes[0].corners[c]) * 3 + size_t(i)], 1e-6);
    }
}

// A group per mesh of the file, named after it, the nameless numbered; faces
// of more than MaxSide corners arrive split.
TEST(MeshFiles, OneGroupPerMeshNamedAfterIt)
{
    // OBJ indices start at 1 and count through the whole file, not per object: the tail has no
    // vertices of its own and reuses three of the wing's.
    std::string obj = "o wing\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"
                      "o tail\nf 1 2 3\n"
                      "o disc\n";
    for (int k = 0; k < 60; ++k)
        obj += "v " + std::to_string(std::cos(2 * M_PI * k / 60)) + " " + std::to_string(std::sin(2 * M_PI * k / 60)) +
               " 1\n";
    obj += "f";
    // The wing's four vertices come first, so the disc's start at 5.
    for (int k = 0; k < 60; ++k)
        obj += " " + std::to_string(5 + k);
    obj += "\n";
    const std::string dir = makeTempDir();
    ImportedScene scene;
    std::string reason;
    ASSERT_TRUE(readMeshFile(writeFile(dir, "parts.obj", obj), MeshFormat::Obj, scene, reason)) << reason;
    ASSERT_EQ(scene.groups.size(), 3u);
    EXPECT_EQ(scene.groups[0].name, "wing");
    EXPECT_EQ(scene.groups[1].name, "tail");
    EXPECT_EQ(scene.groups[2].name, "disc");
    // The quad stays one face of four corners; reading does not turn it into triangles.
    EXPECT_EQ(scene.groups[0].meshes[0].faceSizes, std::vector<int>{4});
    // Two pieces share a cutting edge, whose two ends are counted twice: 60 + 2 = 62 corners,
    // MaxSide in the first piece and the remaining 12 in the second.
    EXPECT_EQ(scene.groups[2].meshes[0].faceSizes, (std::vector<int>{MaxSide, 12}));

    ImportedScene ply;
    ASSERT_TRUE(writePlyFile(torusMesh(5, 1, 6, 3, false), dir + "/t.ply", true));
    ASSERT_TRUE(readMeshFile(dir + "/t.ply", MeshFormat::Ply, ply, reason)) << reason;
    ASSERT_EQ(ply.groups.size(), 1u);
    // The PLY mesh arrives without a name, so it gets a number, counted from 1.
    EXPECT_EQ(ply.groups[0].name, "mesh 1");
}
