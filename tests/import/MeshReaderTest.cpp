// Mesh files of every format, cut and broken PLY and STL files among them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "examples/generators/MeshFiles.h"
#include "import/MeshReader.h"
#include "objects/Polygon/PolygonMesh.h"
#include "tests/support/TestSupport.h"


// Cut and broken PLY and STL files are refused by the readers the program uses,
// each with its reason; whole ones are read.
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
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                               "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const std::string cutPly = "The PLY file is cut short: its header announces more data than the file holds.";
    const std::string badCount = "The PLY file has a list with a bad count.";
    const std::string noHeader = "The PLY file has no complete header.";
    const std::string noEndsolid = "The STL file is cut short: it does not end with \"endsolid\".";
    const std::string notStl = "Not an STL file: neither ASCII nor of the size its facet count gives.";
    const struct {
        const char* label;
        std::string text;
        MeshFormat format;
        std::string reason;  // empty: whole
    } cases[] = {
        {"ASCII PLY", asciiPly, MeshFormat::Ply, ""},
        {"binary PLY", binaryPly, MeshFormat::Ply, ""},
        {"ASCII PLY without its last line", asciiPly.substr(0, asciiPly.rfind('\n', asciiPly.size() - 2)),
         MeshFormat::Ply, cutPly},
        {"binary PLY one byte short", binaryPly.substr(0, binaryPly.size() - 1), MeshFormat::Ply, cutPly},
        {"PLY cut in its header", asciiPly.substr(0, 60), MeshFormat::Ply, noHeader},
        // Once let through, and a reader read it for ever: the program hung.
        {"PLY whose end_header is not a line of its own",
         asciiPly.substr(0, asciiPly.find("\nend_header")) + "\b" + asciiPly.substr(asciiPly.find("end_header")),
         MeshFormat::Ply, noHeader},
        {"PLY of a billion vertices in a few bytes",
         "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n1234",
         MeshFormat::Ply, cutPly},
        {"PLY with a negative list count", header + "0 0 0\n1 0 0\n0 1 0\n-3 0 1 2\n", MeshFormat::Ply, badCount},
        {"PLY with a smaller list than its count", header + "0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", MeshFormat::Ply, cutPly},
        {"ASCII STL", asciiStl, MeshFormat::Stl, ""},
        {"binary STL", binaryStl, MeshFormat::Stl, ""},
        {"ASCII STL without endsolid", asciiStl.substr(0, asciiStl.find("endsolid")), MeshFormat::Stl, noEndsolid},
        {"ASCII STL cut between facets", asciiStl.substr(0, asciiStl.find("facet", 400)), MeshFormat::Stl,
         noEndsolid},
        {"binary STL one facet short", binaryStl.substr(0, binaryStl.size() - 50), MeshFormat::Stl, notStl},
    };
    for (const auto& c : cases) {
        ImportedScene scene;
        std::string reason;
        const bool read = readMeshMemory(c.text.data(), c.text.size(), c.format, scene, reason);
        EXPECT_EQ(read, c.reason.empty()) << c.label << ": " << reason;
        EXPECT_EQ(reason, c.reason) << c.label;
        EXPECT_EQ(scene.meshCount(), read ? 1 : 0) << c.label;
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
    std::string obj = "o wing\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"
                      "o tail\nf 1 2 3\n"
                      "o disc\n";
    for (int k = 0; k < 60; ++k)
        obj += "v " + std::to_string(std::cos(2 * M_PI * k / 60)) + " " + std::to_string(std::sin(2 * M_PI * k / 60)) +
               " 1\n";
    obj += "f";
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
    EXPECT_EQ(scene.groups[0].meshes[0].faceSizes, std::vector<int>{4});
    EXPECT_EQ(scene.groups[2].meshes[0].faceSizes, (std::vector<int>{MaxSide, 12}));

    // ASCII STL: a group per solid, named after it.
    const std::string facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    ImportedScene stl;
    ASSERT_TRUE(readMeshFile(writeFile(dir, "two.stl", "solid fin\n" + facet + "endsolid fin\nsolid\n" + facet + facet +
                                                           "endsolid " + std::string(600, 'x') + "\n"),
                             MeshFormat::Stl, stl, reason))
        << reason;
    ASSERT_EQ(stl.groups.size(), 2u);
    EXPECT_EQ(stl.groups[0].name, "fin");
    EXPECT_EQ(stl.groups[1].name, "mesh 2");
    EXPECT_EQ(stl.groups[1].meshes[0].vertexCount(), 3);
    EXPECT_EQ(stl.groups[1].meshes[0].faceCount(), 2);

    ImportedScene ply;
    ASSERT_TRUE(writePlyFile(torusMesh(5, 1, 6, 3, false), dir + "/t.ply", true));
    ASSERT_TRUE(readMeshFile(dir + "/t.ply", MeshFormat::Ply, ply, reason)) << reason;
    ASSERT_EQ(ply.groups.size(), 1u);
    EXPECT_EQ(ply.groups[0].name, "mesh 1");
}

// A material file an OBJ names is opened only when it is a regular file: a
// named pipe there is left out with a warning, and the mesh reads as without it.
TEST(MeshFiles, MaterialFileThatIsAPipeIsLeftOut)
{
    const std::string dir = makeTempDir();
    ASSERT_EQ(mkfifo((dir + "/pipe.mtl").c_str(), 0644), 0);
    writeFile(dir, "good.mtl", "newmtl red\nKd 1 0 0\n");
    for (const char* library : {"pipe.mtl", "good.mtl"}) {
        SCOPED_TRACE(library);
        const std::string obj = std::string("mtllib ") + library + "\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl red\nf 1 2 3\n";
        ImportedScene scene;
        std::string reason;
        testing::internal::CaptureStdout();
        const bool read = readMeshFile(writeFile(dir, "tri.obj", obj), MeshFormat::Obj, scene, reason);
        const std::string out = capturedStdout();
        ASSERT_TRUE(read) << reason;
        EXPECT_EQ(scene.meshCount(), 1);
        const bool warned = out.find("Warning: \"" + dir + "/pipe.mtl\" is left out: It is a named pipe (FIFO), "
                                     "not a regular file.") != std::string::npos;
        EXPECT_EQ(warned, std::string(library) == "pipe.mtl") << out;
    }
}
