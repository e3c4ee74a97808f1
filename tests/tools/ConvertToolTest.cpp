// ondrix-convert, run as the user runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "import/SceneImport.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "scene/Loader.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"

namespace {

ProgramRun convert(const std::vector<std::string>& args, const std::string& cwd)
{
    return runProgram(ONDRIX_CONVERT_BINARY, args, cwd);
}

// Fills the global scene store (patches, patchCount, groupNames), which the tests read afterwards.
// What the loader prints is captured and dropped, to keep it out of the test's output.
void loadSceneFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    loadScene(f);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
}

}  // namespace

// The written scene file holds the importer's pieces exactly, in groups named
// as one word; each trimmed face is named in a warning line.
TEST(ConvertTool, WritesThePiecesOfEveryFaceAndWarnsOfTrimmedFaces)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeStepFile({{"Filleted block", makeFilletedBox(20, 14, 10, 2, 3)},
                               {"Disc", makeTrimmedDisc(10, 3.5)}},
                              dir + "/parts.step"));
    const ProgramRun run = convert({"parts.step", "parts.ox"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    // Three trimmed faces, two of the block and one of the disc, give a warning each; the summary
    // is the fourth line.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "Warning: face 9 of group \"Filleted block\" is trimmed; the patches that touch it are "
                        "written whole");
    EXPECT_NE(lines[1].find("of group \"Filleted block\" is trimmed"), std::string::npos);  // the hole's other end
    EXPECT_NE(lines[2].find("of group \"Disc\" is trimmed"), std::string::npos);
    EXPECT_EQ(lines[3], "Wrote 41 patches and 0 meshes in 2 groups to \"parts.ox\"");

    // The expected pieces come from running the importer here on the same STEP file, so the
    // comparison needs no fixed coordinates.
    ImportedScene scene;
    std::string reason;
    ASSERT_TRUE(readImportedFile(dir + "/parts.step", ImportFormat::Step, scene, reason)) << reason;
    // substLevel is a global: it is set for this load and goes to 0 right after, so that it does
    // not reach later loads.
    substLevel = 1;
    loadSceneFile(dir + "/parts.ox");
    substLevel = 0;
    ASSERT_EQ(patchCount, scene.patchCount());
    // Entries of patches count from 1. The walk relies on the file keeping the importer's order of
    // groups and of pieces within them, and the equal counts checked above keep it in range.
    int entry = 1;
    for (const ImportedGroup& group : scene.groups) {
        std::string word = group.name;
        // "Filleted block" is expected as "Filleted_block".
        for (char& c : word)
            c = c == ' ' ? '_' : c;
        for (const ImportedPatch& piece : group.patches) {
            const PatchEntry& e = patches[entry++];
            EXPECT_STREQ(groupNames[e.group], word.c_str());
            EXPECT_EQ(e.kind, piece.rational ? 8 : 5);
            auto* q = static_cast<QuadBezier*>(e.object);
            // The degrees fix the number of control points, (degreeU + 1) * (degreeV + 1), so they
            // must agree before k indexes both nets.
            ASSERT_EQ(q->degreeU, piece.degreeU);
            ASSERT_EQ(q->degreeV, piece.degreeV);
            for (size_t k = 0; k < piece.net.size(); ++k) {
                // Compared without tolerance: the numbers in the scene file must carry enough
                // digits to read back as the same values.
                EXPECT_EQ(q->controlPoints[k].x, piece.net[k].x);
                EXPECT_EQ(q->controlPoints[k].y, piece.net[k].y);
                EXPECT_EQ(q->controlPoints[k].z, piece.net[k].z);
                EXPECT_EQ(q->controlPoints[k].w, piece.net[k].w);
            }
        }
    }
}

TEST(ConvertTool, MeshesBecomeMeshRecords)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeStlFile(torusMesh(5, 1, 12, 6, true), dir + "/ring.stl", true));
    const ProgramRun run = convert({"ring.stl", "ring.ox"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Wrote 0 patches and 1 meshes in 1 groups to \"ring.ox\"\n");
    loadSceneFile(dir + "/ring.ox");
    ASSERT_EQ(patchCount, 1);
    EXPECT_EQ(patches[1].kind, 1);
    auto* mesh = static_cast<PolygonMesh*>(patches[1].object);
    // 12 x 6 grid points make 72 vertices, and two triangles per grid cell make 144 faces. STL
    // repeats the corners for each triangle, 432 in all, so 72 also shows that equal corners were
    // merged.
    EXPECT_EQ(mesh->vertexCount, 72);
    EXPECT_EQ(mesh->faceCount, 144);
}

TEST(ConvertTool, UsageAndFailures)
{
    const std::string dir = makeTempDir();
    // The right extension, but the content breaks off inside the header: this reaches the reader
    // and fails there.
    writeFile(dir, "broken.step", "ISO-10303-21;\nHEADER;\n");
    // Status 2 stands for a command line that is refused, 1 for an input that cannot be read. No
    // scene.ox exists in the folder, yet 2 is expected, so the format has to be judged by name
    // before the file is opened.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{}, 2, "Usage: ondrix-convert IN OUT.ox"},
        {{"only.step"}, 2, "Scene files have no trimming"},
        {{"a.step", "b.ox", "c"}, 2, "Usage: ondrix-convert IN OUT.ox"},
        {{"scene.ox", "out.ox"}, 2, "is not a STEP, IGES, BREP, OBJ, STL or PLY file"},
        {{"broken.step", "out.ox"}, 1, "cannot read \"broken.step\": Not a readable STEP file."},
        {{"missing.obj", "out.ox"}, 1, "cannot read \"missing.obj\""},
    };
    for (const auto& c : cases) {
        const ProgramRun run = convert(c.args, dir);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Asked for, the usage and the version go to standard output with status 0.
    const ProgramRun help = convert({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    // rfind with start 0 can match only at the beginning, so this checks that the output starts
    // with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: ondrix-convert IN OUT.ox", 0), 0u) << help.out;
    const ProgramRun version = convert({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ondrix-convert " ONDRIX_VERSION "\n");
}

// The three programs are built side by side, where the README runs them from.
TEST(ConvertTool, BuiltBesideTheViewer)
{
    const std::string viewer = ONDRIX_BINARY, converter = ONDRIX_CONVERT_BINARY;
    // Swaps the last path component: a viewer at /b/ondrix expects the converter at
    // /b/ondrix-convert.
    EXPECT_EQ(converter, viewer.substr(0, viewer.rfind('/')) + "/ondrix-convert");
}

// Twelve solids: the written scene file leaves its groups 10 and 11 empty, so
// that no part is drawn in random materials or transparent when it is opened.
TEST(ConvertTool, NoPartFallsIntoTheSpecialGroups)
{
    const std::string dir = makeTempDir();
    std::vector<NamedShape> spheres;
    // The shapes have empty names, so the 12 groups cannot come from differing names.
    for (int k = 0; k < 12; ++k)
        spheres.push_back({"", makeSphere(1, 3.0 * k, 0, 0)});
    ASSERT_TRUE(writeStepFile(spheres, dir + "/row.step"));
    const ProgramRun run = convert({"row.step", "row.ox"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("in 12 groups"), std::string::npos) << run.out;
    loadSceneFile(dir + "/row.ox");
    // 12 filled groups plus the empty 10 and 11: the spheres take 1 to 9 and 12 to 14.
    ASSERT_EQ(groupCount, 14);
    // Groups count from 1, so slot 0 stays unused and the vector has 15 entries for 14 groups.
    std::vector<int> used(size_t(groupCount) + 1, 0);
    for (int i = 1; i <= patchCount; ++i)
        used[size_t(patches[i].group)] = 1;
    // Checks both ways: 10 and 11 must hold no patch, and every other group must hold at least
    // one.
    for (int g = 1; g <= groupCount; ++g)
        EXPECT_EQ(used[size_t(g)], g == 10 || g == 11 ? 0 : 1) << g;
}
