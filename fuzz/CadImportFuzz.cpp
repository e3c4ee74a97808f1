// The CAD importer's own code around Open CASCADE, fed with what a CAD file can
// hold: a rational B-spline surface (degrees, poles, weights and knots from the
// input) as a face bounded by a polygon in its parameters, possibly reversed,
// converted into Bezier pieces with their trims (import/CadConversion) and
// handed to the scene store with evaluation at level 1.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>

#include "fuzz/FuzzSupport.h"
#include "import/CadConversion.h"
#include "import/SceneImport.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

namespace {
// The input's bytes one after another, 0 past the end.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int next() { return at < size ? data[at++] : 0; }
    double real() { return int8_t(next()) / 16.0; }
};

// Knots 0, steps of 1 .. 4, with end multiplicities degree + 1.
void knots(Bytes& in, int degree, int poles, TColStd_Array1OfReal& values, TColStd_Array1OfInteger& mults)
{
    const int count = poles - degree + 1;
    values.Resize(1, count, false);
    mults.Resize(1, count, false);
    double t = 0;
    for (int k = 1; k <= count; ++k) {
        values(k) = t;
        t += 1 + in.next() % 4;
        mults(k) = (k == 1 || k == count) ? degree + 1 : 1;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    const int du = 1 + in.next() % 3, dv = 1 + in.next() % 3;
    const int nu = du + 1 + in.next() % 4, nv = dv + 1 + in.next() % 4;
    const bool reversed = in.next() & 1;
    ImportedScene scene;
    scene.groups.push_back(ImportedGroup{"fuzz", {}, {}});
    try {
        TColgp_Array2OfPnt poles(1, nu, 1, nv);
        TColStd_Array2OfReal weights(1, nu, 1, nv);
        for (int i = 1; i <= nu; ++i)
            for (int j = 1; j <= nv; ++j) {
                poles(i, j) = gp_Pnt(i + in.real(), j + in.real(), in.real());
                weights(i, j) = 0.25 + in.next() / 64.0;
            }
        TColStd_Array1OfReal uKnots(1, 1), vKnots(1, 1);
        TColStd_Array1OfInteger uMults(1, 1), vMults(1, 1);
        knots(in, du, nu, uKnots, uMults);
        knots(in, dv, nv, vKnots, vMults);
        Handle(Geom_BSplineSurface) surface =
            new Geom_BSplineSurface(poles, weights, uKnots, vKnots, uMults, vMults, du, dv);
        double u0, u1, v0, v1;
        surface->Bounds(u0, u1, v0, v1);
        // A polygon of 3 .. 6 corners within the bounds: its sides cross pieces.
        const int corners = 3 + in.next() % 4;
        BRepBuilderAPI_MakeWire wire;
        gp_Pnt2d first, previous;
        for (int k = 0; k <= corners; ++k) {
            gp_Pnt2d p = k == corners ? first
                                      : gp_Pnt2d(u0 + (u1 - u0) * in.next() / 255.0, v0 + (v1 - v0) * in.next() / 255.0);
            if (k == 0)
                first = p;
            else if (!p.IsEqual(previous, 1e-9))
                wire.Add(BRepBuilderAPI_MakeEdge(GCE2d_MakeSegment(previous, p).Value(), surface));
            previous = p;
        }
        if (!wire.IsDone())
            return 0;
        BRepBuilderAPI_MakeFace made(surface, wire.Wire(), true);
        if (!made.IsDone())
            return 0;
        TopoDS_Face face = made.Face();
        BRepLib::BuildCurves3d(face);
        if (reversed)
            face.Reverse();
        std::string why;
        convertFace(face, 0, scene, why);
    } catch (const Standard_Failure&) {
        return 0;  // a surface or wire Open CASCADE refuses
    }
    if (scene.groups[0].patches.empty())
        return 0;
    resetSceneStore();
    substLevel = 1;
    readGuarded([&] { handOverScene(scene, 0); });
    resetSceneStore();
    return 0;
}
