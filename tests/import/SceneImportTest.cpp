// Opening CAD and mesh files by their extension, and the hand-over to the
// scene store as the scene-file loader makes it.
#include <gtest/gtest.h>

#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "app/SceneOpen.h"
#include "import/SceneImport.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"

namespace {

// Reads the file as the window does; returns what was printed.
std::string open(const std::string& path, bool expectRead = true)
{
    testing::internal::CaptureStdout();
    std::string reason;
    const bool ok = readSceneFile(path.c_str(), &reason);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, expectRead) << path << ": " << reason;
    return out;
}

int groupIndex(const char* name)
{
    for (int g = 1; g <= groupCount; ++g)
        if (std::strcmp(groupNames[g], name) == 0)
            return g;
    return -1;
}

// A bilinear B-spline face of nu x nv knot spans over [0, nu] x [0, nv].
TopoDS_Shape splineGrid(int nu, int nv)
{
    TColgp_Array2OfPnt poles(1, nu + 1, 1, nv + 1);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            poles(i + 1, j + 1) = gp_Pnt(i, j, 0.1 * ((i + j) % 2));
    auto knots = [](int n, TColStd_Array1OfReal& k, TColStd_Array1OfInteger& m) {
        for (int i = 0; i <= n; ++i) {
            k(i + 1) = i;
            m(i + 1) = (i == 0 || i == n) ? 2 : 1;
        }
    };
    TColStd_Array1OfReal uk(1, nu + 1), vk(1, nv + 1);
    TColStd_Array1OfInteger um(1, nu + 1), vm(1, nv + 1);
    knots(nu, uk, um);
    knots(nv, vk, vm);
    Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, uk, vk, um, vm, 1, 1);
    return BRepBuilderAPI_MakeFace(s, 1e-7).Shape();
}

}  // namespace

TEST(ImportFormats, TheExtensionTellsTheFormatInAnyCase)
{
    const struct {
        const char* path;
        ImportFormat format;
    } cases[] = {
        {"part.step", ImportFormat::Step}, {"PART.STP", ImportFormat::Step},  {"a/b.StEp", ImportFormat::Step},
        {"x.iges", ImportFormat::Iges},    {"x.IGS", ImportFormat::Iges},     {"x.brep", ImportFormat::Brep},
        {"scan.obj", ImportFormat::Obj},   {"scan.STL", ImportFormat::Stl},   {"scan.Ply", ImportFormat::Ply},
        {"scene.ox", ImportFormat::None},  {"notes.txt", ImportFormat::None}, {"step", ImportFormat::None},
        {"dir.step/scene", ImportFormat::None}, {"model.step.ox", ImportFormat::None},
        {"model.", ImportFormat::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(importFormatOf(c.path)), int(c.format)) << c.path;
}

// A CAD file opens like a scene file: the same progress lines, its groups
// (found again by name in a later load), default levels by patch count and
// "-subst" over them; kinds 5 and 8 for the pieces, 1 for meshes.
TEST(ImportHandOver, LikeTheSceneFileLoader)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeStepFile({{"block", makeFilletedBox(20, 14, 10, 2, 3)}}, dir + "/BLOCK.STEP"));
    ASSERT_TRUE(writeObjFile(torusMesh(5, 1, 8, 4, false), dir + "/ring.obj"));
    substLevel = 0;
    const std::string out = open(dir + "/BLOCK.STEP");
    EXPECT_TRUE(std::regex_match(out, std::regex("reading patch\\.\\. \n"
                                                 "Load complete\\. Total number of patches: 29, time used: [0-9]+ "
                                                 "milliseconds \n\nDone\\. time used: [0-9]+ milliseconds \n")))
        << out;
    const int block = groupIndex("block");
    ASSERT_GT(block, 0);
    int rational = 0;
    for (int p = 1; p <= patchCount; ++p) {
        EXPECT_EQ(patches[p].group, block);
        EXPECT_TRUE(patches[p].kind == 5 || patches[p].kind == 8);
        rational += patches[p].kind == 8;
        // 21 .. 50 patches: level 4.
        EXPECT_EQ(static_cast<QuadBezier*>(patches[p].object)->resolution, 16);
    }
    EXPECT_GT(rational, 10);  // the fillets and corners

    open(dir + "/ring.obj");
    ASSERT_EQ(patchCount, 1);
    EXPECT_EQ(patches[1].kind, 1);
    EXPECT_EQ(patches[1].group, groupIndex("mesh"));

    substLevel = 2;
    open(dir + "/BLOCK.STEP");
    substLevel = 0;
    EXPECT_EQ(groupIndex("block"), block);  // the same group as before
    EXPECT_EQ(static_cast<QuadBezier*>(patches[1].object)->resolution, 4);
}

// The store takes an imported mesh's tables and keeps no incidences after its
// normals: the curvature estimate makes them again for the while, and its
// values are those of incidences kept all along, to the bit.
TEST(ImportHandOver, MeshTablesTakenAndIncidencesMadeAgainForTheCurvature)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeObjFile(torusMesh(5, 1, 24, 12, false), dir + "/ring.obj"));
    open(dir + "/ring.obj");
    ASSERT_EQ(patchCount, 1);
    auto* mesh = static_cast<PolygonMesh*>(patches[1].object);
    EXPECT_EQ(mesh->incidenceFaceTable, nullptr);
    EXPECT_TRUE(mesh->cornerStore.data() == mesh->cornerTable && !mesh->cornerStore.empty());
    mesh->computeCurvatures();
    EXPECT_EQ(mesh->incidenceFaceTable, nullptr);
    ASSERT_NE(mesh->vertexCurvatures, nullptr);
    std::vector<CurvatureRecord> again(mesh->vertexCurvatures, mesh->vertexCurvatures + mesh->vertexCount);
    std::vector<unsigned char> boundary;
    for (int v = 0; v < mesh->vertexCount; ++v)
        boundary.push_back(mesh->vertices[v].boundary);
    mesh->buildTopology(0, false);
    mesh->computeCurvatures();
    ASSERT_NE(mesh->incidenceFaceTable, nullptr);
    for (int v = 0; v < mesh->vertexCount; ++v) {
        const CurvatureRecord& kept = mesh->vertexCurvatures[v];
        EXPECT_EQ(std::memcmp(&kept, &again[size_t(v)], sizeof kept), 0) << v;
        EXPECT_EQ(mesh->vertices[v].boundary, boundary[size_t(v)]) << v;
        // A closed torus: every vertex's fan closes, every estimate has a value.
        EXPECT_EQ(boundary[size_t(v)], 0) << v;
        EXPECT_TRUE(std::isfinite(kept.gauss)) << v;
    }

    // Handed over as the store's own, the scene is left without the mesh's tables.
    ImportedScene scene;
    scene.groups.push_back({"ring", {}, {torusMesh(5, 1, 8, 4, false)}});
    handOverScene(std::move(scene), 0);
    EXPECT_TRUE(scene.groups[0].meshes[0].positions.empty());
    EXPECT_TRUE(scene.groups[0].meshes[0].corners.empty());
    EXPECT_EQ(static_cast<PolygonMesh*>(patches[1].object)->vertexCount, 32);
}

// More pieces than the patch table first holds: the table grows, every piece
// is in the scene.
TEST(ImportHandOver, ThePatchTableGrowsForEveryPiece)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeStepFile({{"grid", splineGrid(100, 66)}}, dir + "/grid.step"));
    substLevel = 1;
    const std::string out = open(dir + "/grid.step");
    substLevel = 0;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(patchCount, 6600);
    EXPECT_TRUE(static_cast<QuadBezier*>(patches[6600].object)->evaluated);
}

// A file that is not what its extension says goes to that format's reader
// and is refused by it, with a reason; every other name is a scene file.
TEST(ImportHandOver, SceneFilesStillGoToTheSceneLoader)
{
    const std::string dir = makeTempDir();
    const std::string scene = "1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    open(writeFile(dir, "tri.ox", scene));
    EXPECT_EQ(patchCount, 1);
    open(writeFile(dir, "tri.txt", scene));
    EXPECT_EQ(patchCount, 1);
    std::string reason;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(readSceneFile(writeFile(dir, "tri.stp", scene).c_str(), &reason));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reason, "Not a readable STEP file.");
    EXPECT_EQ(patchCount, 1);
    // A library's own words follow a sentence of ours, named as the library's.
    EXPECT_FALSE(readSceneFile(writeFile(dir, "tri.obj", "not a mesh at all\n").c_str(), &reason));
    EXPECT_EQ(reason.rfind("Not a readable OBJ file (assimp: ", 0), 0u) << reason;
    // A file that is not there says so.
    EXPECT_FALSE(readSceneFile((dir + "/gone.ox").c_str(), &reason));
    EXPECT_EQ(reason, "The file was not found.");
    EXPECT_EQ(patchCount, 1);
}

// A bent plate, a third of a turn of a cylinder of radius 50 with a hole: its
// rational net reaches twice the radius out, past the face. The view frames
// what is drawn, centred, as for the same surface read as a mesh: the centre
// and size of the face's own box (Open CASCADE's, from its triangulation).
TEST(ImportHandOver, TheViewFramesTheDrawnSurface)
{
    Handle(Geom_CylindricalSurface) surface = new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 50);
    TopoDS_Face plate = BRepBuilderAPI_MakeFace(surface, 0, 2 * M_PI / 3, 0, 40, 1e-7);
    Handle(Geom2d_Ellipse) curve = new Geom2d_Ellipse(gp_Ax2d(gp_Pnt2d(M_PI / 3, 20), gp_Dir2d(0, 1)), 5, 0.1);
    BRepBuilderAPI_MakeFace withHole(plate);
    withHole.Add(TopoDS::Wire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(curve, surface)).Wire().Reversed()));
    TopoDS_Face face = withHole.Face();
    BRepLib::BuildCurves3d(face);
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeStepFile({{"plate", face}}, dir + "/plate.step"));
    BRepMesh_IncrementalMesh(face, 0.001);
    Bnd_Box box;
    BRepBndLib::Add(face, box, true);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    open(dir + "/plate.step");
    const double size = std::max(x1 - x0, y1 - y0);
    EXPECT_NEAR(sceneCentre[0], (x0 + x1) / 2, 1e-3 * size);
    EXPECT_NEAR(sceneCentre[1], (y0 + y1) / 2, 1e-3 * size);
    EXPECT_NEAR(sceneCentre[2], (z0 + z1) / 2, 1e-3 * size);
    EXPECT_NEAR(viewSize, size, 1e-3 * size);
}
