// Trimmed CAD faces as ondrix-snapshot draws them, against a picture of Open
// CASCADE's own triangulation of the same faces in the same view.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Compound.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/generators/CadModels.h"
#include "tests/support/TestSupport.h"

namespace {

ProgramRun runSnapshot(const std::vector<std::string>& args, const std::string& cwd)
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramRun run = runProgram(SNAPSHOT_BINARY, args, cwd, "", 240);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    return run;
}

// Open CASCADE's triangulation of every face of the shape, fine enough that
// its edges lie well within a tenth of a pixel of the boundary, as an OBJ file.
bool writeTriangulation(const TopoDS_Shape& shape, double deflection, const std::string& path)
{
    BRepMesh_IncrementalMesh mesh(shape, deflection, false, 0.05);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    int base = 1;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face& face = TopoDS::Face(e.Current());
        TopLoc_Location location;
        Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(face, location);
        if (t.IsNull())
            continue;
        const gp_Trsf placement = location.Transformation();
        for (int i = 1; i <= t->NbNodes(); ++i) {
            const gp_Pnt p = t->Node(i).Transformed(placement);
            std::fprintf(f, "v %.17g %.17g %.17g\n", p.X(), p.Y(), p.Z());
        }
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int i = 1; i <= t->NbTriangles(); ++i) {
            int a, b, c;
            t->Triangle(i).Get(a, b, c);
            if (reversed)
                std::swap(b, c);
            std::fprintf(f, "f %d %d %d\n", a + base - 1, b + base - 1, c + base - 1);
        }
        base += t->NbNodes();
    }
    std::fclose(f);
    return true;
}

bool isBackground(QRgb p) { return p == qRgb(255, 255, 255); }

struct MaskDifference {
    int object = 0;   // pixels of the object in the reference
    int differ = 0;   // pixels that are object in one picture and background in the other
};

MaskDifference compareMasks(const QImage& drawn, const QImage& reference)
{
    MaskDifference d;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const bool a = !isBackground(drawn.pixel(x, y)), b = !isBackground(reference.pixel(x, y));
            d.object += b;
            d.differ += a != b;
        }
    return d;
}

// The box of the object's pixels: left, top, right, bottom.
QRect objectBox(const QImage& image)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isBackground(image.pixel(x, y))) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

TopoDS_Wire rectangleWire(double x0, double y0, double x1, double y1)
{
    BRepBuilderAPI_MakePolygon p(gp_Pnt(x0, y0, 0), gp_Pnt(x1, y0, 0), gp_Pnt(x1, y1, 0), gp_Pnt(x0, y1, 0), true);
    return p.Wire();
}

// Hole centres of the plate below.
std::vector<gp_Pnt2d> plateHoles()
{
    std::vector<gp_Pnt2d> holes;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 3; ++j)
            holes.emplace_back(-330.0 + 60.0 * i, -150.0 + 50.0 * j);
    return holes;
}

// An 800 x 400 plate with a notch 100 wide and 60 deep in its upper side, 36
// holes of radius 3 and two slots 600 long and 4 wide: one planar face.
TopoDS_Face makeTestPlate()
{
    BRepBuilderAPI_MakePolygon outline;
    for (const auto& p : std::vector<std::pair<double, double>>{
             {-400, -200}, {400, -200}, {400, 200}, {50, 200}, {50, 140}, {-50, 140}, {-50, 200}, {-400, 200}})
        outline.Add(gp_Pnt(p.first, p.second, 0));
    outline.Close();
    BRepBuilderAPI_MakeFace face(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), outline.Wire());
    for (const gp_Pnt2d& c : plateHoles()) {
        TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(c.X(), c.Y(), 0), gp_Dir(0, 0, 1)), 3.0));
        face.Add(TopoDS::Wire(BRepBuilderAPI_MakeWire(edge).Wire().Reversed()));
    }
    for (double y : {60.0, 120.0})
        face.Add(TopoDS::Wire(rectangleWire(-300, y - 2, 300, y + 2).Reversed()));
    TopoDS_Face result = face.Face();
    BRepLib::BuildCurves3d(result);
    return result;
}

// Draws the model's STEP file and the triangulation's OBJ at each level in
// the same view (--samples 0: each pixel is in or out).
struct Pictures {
    QImage drawn, reference;
    std::string printed;  // by the drawing of the model
};
Pictures drawBoth(const std::string& dir, const std::string& step, const std::string& obj, int level,
                  const std::vector<std::string>& view)
{
    std::vector<std::string> args = view;
    args.insert(args.end(), {"--samples", "0", "-subst", std::to_string(level)});
    std::vector<std::string> a = args, b = args;
    a.insert(a.end(), {step, "drawn.png"});
    b.insert(b.end(), {obj, "reference.png"});
    const ProgramRun first = runSnapshot(a, dir), second = runSnapshot(b, dir);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    return Pictures{QImage(QString::fromStdString(dir + "/drawn.png")),
                    QImage(QString::fromStdString(dir + "/reference.png")), first.out};
}

}  // namespace

// The plate at levels 0 to 6: what is drawn is the face, holes and slots far
// smaller and narrower than a cell included, whatever the cell size.
TEST(TrimmedFacesSnapshot, PlateWithHolesSlotsAndANotchAtEveryLevel)
{
    const std::string dir = makeTempDir();
    const TopoDS_Face plate = makeTestPlate();
    ASSERT_TRUE(writeStepFile({{"plate", plate}}, dir + "/plate.step"));
    ASSERT_TRUE(writeTriangulation(plate, 0.01, dir + "/plate.obj"));
    for (int level = 0; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Pictures p = drawBoth(dir, "plate.step", "plate.obj", level, {"--size", "1400x800", "--zoom", "3"});
        ASSERT_FALSE(p.drawn.isNull());
        ASSERT_FALSE(p.reference.isNull());
        const MaskDifference d = compareMasks(p.drawn, p.reference);
        EXPECT_GT(d.object, 500000);
        EXPECT_LT(d.differ, 0.005 * d.object) << d.differ << " of " << d.object;
        // Every hole shows the background at its centre.
        const QRect box = objectBox(p.reference);
        int closed = 0;
        for (const gp_Pnt2d& c : plateHoles()) {
            const int x = int(std::lround(box.left() + (c.X() + 400) / 800 * (box.width() - 1)));
            const int y = int(std::lround(box.top() + (200 - c.Y()) / 400 * (box.height() - 1)));
            closed += !isBackground(p.drawn.pixel(x, y));
        }
        EXPECT_EQ(closed, 0);
    }
}

namespace {

// A cylinder of radius 20 with two holes of radius 5 through it along x, at
// two heights: each across the seam on the +x side.
TopoDS_Shape cylinderWithHolesAcrossItsSeam()
{
    TopoDS_Shape shape = BRepPrimAPI_MakeCylinder(20, 60).Shape();
    for (double z : {18.0, 42.0}) {
        const gp_Ax2 axis(gp_Pnt(-40, 0, z), gp_Dir(1, 0, 0));
        shape = BRepAlgoAPI_Cut(shape, BRepPrimAPI_MakeCylinder(axis, 5, 80).Shape()).Shape();
    }
    return shape;
}

// A cone of radii 30 and 10 with slots 4 high through it along x, the one on
// the +x side across its seam.
TopoDS_Shape coneWithASlotAcrossItsSeam()
{
    TopoDS_Shape cone = BRepPrimAPI_MakeCone(30, 10, 50).Shape();
    TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-40, -15, 20), gp_Pnt(40, 15, 24)).Shape();
    return BRepAlgoAPI_Cut(cone, box).Shape();
}

// A sphere of radius 25 cut by the plane x = 0 through its poles: the half
// that is kept runs across the seam.
TopoDS_Shape sphereCutThroughItsPoles()
{
    TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(25).Shape();
    TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-60, -60, -60), gp_Pnt(0, 60, 60)).Shape();
    return BRepAlgoAPI_Cut(sphere, box).Shape();
}

}  // namespace

// Faces whose boundary runs across the seam of their periodic surface, seen
// from the seam's side: drawn as Open CASCADE's triangulation of them is.
TEST(TrimmedFacesSnapshot, BoundariesAcrossASeam)
{
    const struct {
        const char* name;
        TopoDS_Shape shape;
        std::vector<std::string> view;
    } cases[] = {
        {"cylinder", cylinderWithHolesAcrossItsSeam(), {"--turn", "x:-90", "--turn", "y:-90"}},
        {"cone", coneWithASlotAcrossItsSeam(), {"--turn", "x:-90", "--turn", "y:-90"}},
        {"sphere", sphereCutThroughItsPoles(), {"--turn", "x:-90", "--turn", "y:-60"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        ASSERT_TRUE(writeStepFile({{c.name, c.shape}}, dir + "/model.step"));
        ASSERT_TRUE(writeTriangulation(c.shape, 0.005, dir + "/model.obj"));
        // From level 4 the sampled silhouette lies within a pixel of the surface's.
        for (int level : {4, 6}) {
            SCOPED_TRACE("level " + std::to_string(level));
            std::vector<std::string> view = c.view;
            view.insert(view.end(), {"--size", "800x800"});
            const Pictures p = drawBoth(dir, "model.step", "model.obj", level, view);
            ASSERT_FALSE(p.drawn.isNull());
            ASSERT_FALSE(p.reference.isNull());
            const MaskDifference d = compareMasks(p.drawn, p.reference);
            EXPECT_GT(d.object, 50000);
            EXPECT_LT(d.differ, 0.005 * d.object) << d.differ << " of " << d.object;
        }
    }
}

namespace {

// A bicubic B-spline face of 60 x 60 knot spans over [0, 600]^2, gently
// waved, and under it three boxes and a plate: 20 faces, 3619 pieces.
TopoDS_Shape manyPatchModel()
{
    const int n = 60, poles = n + 3;
    TColgp_Array2OfPnt net(1, poles, 1, poles);
    for (int i = 0; i < poles; ++i)
        for (int j = 0; j < poles; ++j)
            net(i + 1, j + 1) = gp_Pnt(600.0 * i / (poles - 1), 600.0 * j / (poles - 1),
                                       5 * std::sin(0.3 * i) * std::cos(0.2 * j));
    TColStd_Array1OfReal knots(1, n + 1);
    TColStd_Array1OfInteger multiplicities(1, n + 1);
    for (int k = 0; k <= n; ++k) {
        knots(k + 1) = k;
        multiplicities(k + 1) = (k == 0 || k == n) ? 4 : 1;
    }
    Handle(Geom_BSplineSurface) surface =
        new Geom_BSplineSurface(net, knots, knots, multiplicities, multiplicities, 3, 3);
    TopoDS_Compound model;
    BRep_Builder builder;
    builder.MakeCompound(model);
    builder.Add(model, BRepBuilderAPI_MakeFace(surface, 1e-7).Shape());
    for (int k = 0; k < 3; ++k)
        builder.Add(model, BRepPrimAPI_MakeBox(gp_Pnt(100 + 150 * k, 100, -60), 50, 50, 30).Shape());
    builder.Add(model, BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, -80), gp_Dir(0, 0, 1)), 0, 600, 0, 600).Shape());
    return model;
}

}  // namespace

// A model of many pieces: every piece is in the scene, counted, and drawn.
TEST(TrimmedFacesSnapshot, EveryPatchOfALargeModelIsShown)
{
    const std::string dir = makeTempDir();
    const TopoDS_Shape model = manyPatchModel();
    ASSERT_TRUE(writeStepFile({{"hull", model}}, dir + "/model.step"));
    ASSERT_TRUE(writeTriangulation(model, 0.05, dir + "/model.obj"));
    const Pictures p = drawBoth(dir, "model.step", "model.obj", 2, {"--size", "800x800"});
    const MaskDifference d = compareMasks(p.drawn, p.reference);
    EXPECT_GT(d.object, 100000);
    EXPECT_LT(d.differ, 0.005 * d.object) << d.differ << " of " << d.object;
    EXPECT_NE(p.printed.find("Load complete. Total number of patches: 3619, "), std::string::npos) << p.printed;
    EXPECT_EQ(p.printed.find("Warning"), std::string::npos) << p.printed;

    // A scene file of 30,000 bilinear patches tiling a 200 x 150 rectangle,
    // seen from above: all read, counted, and no tile missing.
    std::string scene;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 150; ++j)
            scene += "4 1\n" + std::to_string(i) + " " + std::to_string(j) + " 0\n" + std::to_string(i) + " " +
                     std::to_string(j + 1) + " 0\n" + std::to_string(i + 1) + " " + std::to_string(j) + " 0\n" +
                     std::to_string(i + 1) + " " + std::to_string(j + 1) + " 0\n";
    writeFile(dir, "tiles.ox", scene);
    const ProgramRun run = runSnapshot({"--samples", "0", "--size", "800x600", "tiles.ox", "tiles.png"}, dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Load complete. Total number of patches: 30000, "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
    const QImage tiles(QString::fromStdString(dir + "/tiles.png"));
    const QRect box = objectBox(tiles);
    EXPECT_GT(box.width(), 250);
    int holes = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            holes += isBackground(tiles.pixel(x, y));
    EXPECT_EQ(holes, 0);
}
