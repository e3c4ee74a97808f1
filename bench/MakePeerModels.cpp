// Writes the models that bench/peer_rounds.sh gives both viewers, into the
// folder of the first argument (only those named after it, or all):
//   grid1m.ply grid4m.ply   binary PLY grids of 1000^2 and 2000^2 vertices
//   grid1m-ascii.ply grid1m.stl grid1m.obj   the 1M grid as ASCII PLY, binary STL, OBJ
//   grid250k-ascii.stl      a grid of 500^2 vertices as ASCII STL
//   bspline2500.step        2500 bicubic B-spline faces in a 50 x 50 array
//   blocks.step             filleted blocks with holes, about 3744 faces
//   hull25k.step            a ship-hull-like shape of 18 B-spline faces, 25,200 pieces
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRep_Builder.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"

namespace {

double height(double x, double y) { return 0.2 * std::sin(3 * x) * std::cos(2 * y) + 0.1 * x * y; }

// side x side vertices over [0, 40]^2, two triangles a cell, counter-clockwise from +z.
ImportedMesh grid(int side)
{
    ImportedMesh m;
    const double step = 40.0 / (side - 1);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            m.positions.insert(m.positions.end(), {i * step, j * step, height(i * step, j * step)});
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            m.faceSizes.insert(m.faceSizes.end(), {3, 3});
            m.corners.insert(m.corners.end(), {a, b, c, a, c, d});
        }
    return m;
}

// One bicubic B-spline face of two spans each way over the cell (x0, y0) of side 1.
TopoDS_Face splineFace(double x0, double y0)
{
    const int n = 5;
    TColgp_Array2OfPnt poles(1, n, 1, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = x0 + i / (n - 1.0), y = y0 + j / (n - 1.0);
            poles(i + 1, j + 1) = gp_Pnt(x, y, height(0.3 * x, 0.3 * y));
        }
    TColStd_Array1OfReal knots(1, 3);
    TColStd_Array1OfInteger mults(1, 3);
    knots(1) = 0, knots(2) = 0.5, knots(3) = 1;
    mults(1) = 4, mults(2) = 1, mults(3) = 4;
    Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    return BRepBuilderAPI_MakeFace(s, 1e-7);
}

// One of the 18 strips of a ship-hull-like shape, 100 long, 16 wide and 8
// deep: strip k of the girth, a bicubic B-spline of 40 x 35 knot spans.
TopoDS_Face hullStrip(int k)
{
    const int nu = 40, nv = 35;
    TColgp_Array2OfPnt poles(1, nu + 3, 1, nv + 3);
    for (int i = 0; i < nu + 3; ++i)
        for (int j = 0; j < nv + 3; ++j) {
            const double u = double(i) / (nu + 2), v = (k + double(j) / (nv + 2)) / 18;
            const double angle = M_PI * v, fullness = 1 - std::pow(2 * u - 1, 4);
            poles(i + 1, j + 1) = gp_Pnt(100 * u, -8 * std::cos(angle) * fullness, -8 * std::sin(angle) * (0.3 + 0.7 * fullness));
        }
    auto knots = [](int n, TColStd_Array1OfReal& t, TColStd_Array1OfInteger& m) {
        for (int i = 0; i <= n; ++i) {
            t(i + 1) = i;
            m(i + 1) = (i == 0 || i == n) ? 4 : 1;
        }
    };
    TColStd_Array1OfReal uk(1, nu + 1), vk(1, nv + 1);
    TColStd_Array1OfInteger um(1, nu + 1), vm(1, nv + 1);
    knots(nu, uk, um);
    knots(nv, vk, vm);
    Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, uk, vk, um, vm, 3, 3);
    return BRepBuilderAPI_MakeFace(s, 1e-7);
}

int faceCount(const TopoDS_Shape& s)
{
    int n = 0;
    for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next())
        ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_peer_models FOLDER [NAME ...]\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const std::set<std::string> names(argv + 2, argv + argc);
    auto wanted = [&](const char* name) { return names.empty() || names.count(name) > 0; };
    bool ok = true;
    if (wanted("grid1m.ply") || wanted("grid1m-ascii.ply") || wanted("grid1m.stl") || wanted("grid1m.obj")) {
        const ImportedMesh m = grid(1000);
        if (wanted("grid1m.ply"))
            ok = writePlyFile(m, dir + "grid1m.ply", true) && ok;
        if (wanted("grid1m-ascii.ply"))
            ok = writePlyFile(m, dir + "grid1m-ascii.ply", false) && ok;
        if (wanted("grid1m.stl"))
            ok = writeStlFile(m, dir + "grid1m.stl", true) && ok;
        if (wanted("grid1m.obj"))
            ok = writeObjFile(m, dir + "grid1m.obj") && ok;
    }
    if (wanted("grid4m.ply"))
        ok = writePlyFile(grid(2000), dir + "grid4m.ply", true) && ok;
    if (wanted("grid250k-ascii.stl"))
        ok = writeStlFile(grid(500), dir + "grid250k-ascii.stl", false) && ok;
    if (wanted("bspline2500.step")) {
        BRep_Builder builder;
        TopoDS_Compound all;
        builder.MakeCompound(all);
        for (int i = 0; i < 50; ++i)
            for (int j = 0; j < 50; ++j)
                builder.Add(all, splineFace(i, j));
        ok = writeStepFile({{"splines", all}}, dir + "bspline2500.step") && ok;
        std::printf("bspline2500.step: %d faces\n", faceCount(all));
    }
    if (wanted("hull25k.step")) {
        BRep_Builder builder;
        TopoDS_Compound hull;
        builder.MakeCompound(hull);
        for (int k = 0; k < 18; ++k)
            builder.Add(hull, hullStrip(k));
        ok = writeStepFile({{"hull", hull}}, dir + "hull25k.step") && ok;
        std::printf("hull25k.step: %d faces, 25200 pieces\n", faceCount(hull));
    }
    if (wanted("blocks.step")) {
        const TopoDS_Shape blocks = makeBlockRow(139);
        ok = writeStepFile({{"blocks", blocks}}, dir + "blocks.step") && ok;
        std::printf("blocks.step: %d faces\n", faceCount(blocks));
    }
    return ok ? 0 : 1;
}
