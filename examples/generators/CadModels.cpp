/*
 * Builds small Open CASCADE test solids and faces from closed formulas and primitives, and writes
 * shapes out as STEP, IGES or BREP. The STEP writer and the solid IGES writer share one path: the
 * named shapes go into an XCAF document through documentOf, and a CAF writer transfers that
 * document and then writes it. The face-set IGES writer fills its own document, because it
 * attaches layers instead of names, while the BREP writer streams the bare shape. Both IGES
 * writers steer the translation through a process-wide Open CASCADE parameter, so each sets it
 * before its transfer.
 */
#include "examples/generators/CadModels.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeCircle.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <IGESControl_Controller.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <fstream>

#include "import/CadReader.h"

TopoDS_Shape makeSphere(double r, double cx, double cy, double cz)
{
    return BRepPrimAPI_MakeSphere(gp_Pnt(cx, cy, cz), r).Shape();
}

TopoDS_Shape makeTorus(double R, double r) { return BRepPrimAPI_MakeTorus(R, r).Shape(); }

TopoDS_Shape makeFilletedBox(double dx, double dy, double dz, double rho, double holeRadius, double x, double y)
{
    TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(x, y, 0), dx, dy, dz).Shape();
    // The explorer reaches each of the box's 12 edges twice, once from either adjacent face;
    // adding an edge again only sets the same radius. The rounding has to fit the box, so rho must
    // stay below half the shortest side.
    BRepFilletAPI_MakeFillet fillet(box);
    for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next())
        fillet.Add(rho, TopoDS::Edge(e.Current()));
    TopoDS_Shape rounded = fillet.Shape();
    if (holeRadius <= 0)
        return rounded;
    // The drill starts 1 below the box and ends 1 above it, so no end cap coincides with a face of
    // the box, which would make the cut ill-conditioned. For dz = 20 it runs from z = -1 to 21.
    gp_Ax2 axis(gp_Pnt(x + dx / 2, y + dy / 2, -1), gp_Dir(0, 0, 1));
    TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(axis, holeRadius, dz + 2).Shape();
    return BRepAlgoAPI_Cut(rounded, drill).Shape();
}

TopoDS_Face makeTrimmedDisc(double size, double r)
{
    // Uniform cubic knots, four spans each way; the poles over the Greville
    // abscissae make x and y linear in u and v: x = size (u - 1/2).
    const int n = 7;
    const double greville[n] = {0, 1.0 / 12, 0.25, 0.5, 0.75, 11.0 / 12, 1};
    TColgp_Array2OfPnt poles(1, n, 1, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // a and b map the abscissae to [-1, 1]. For size 10 the middle pole has height 1, and
            // the corner poles have 0.3 or -0.3 from the twist term a * b.
            const double a = 2 * greville[i] - 1, b = 2 * greville[j] - 1;
            poles(i + 1, j + 1) = gp_Pnt(size * (greville[i] - 0.5), size * (greville[j] - 0.5),
                                         0.1 * size * (1 - a * a) * (1 - 0.5 * b * b) + 0.03 * size * a * b);
        }
    TColStd_Array1OfReal knots(1, 5);
    TColStd_Array1OfInteger mults(1, 5);
    // Fourfold end knots clamp the surface to its border poles. The multiplicities sum to 11,
    // which less degree 3 and 1 gives the n = 7 poles the constructor demands.
    for (int k = 0; k < 5; ++k) {
        knots(k + 1) = 0.25 * k;
        mults(k + 1) = (k == 0 || k == 4) ? 4 : 1;
    }
    Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    // The trim lives in the parameter square. As x and y are linear there, radius r / size becomes
    // r in the xy plane: 3.5 on size 10 gives 0.35, so u runs from 0.15 to 0.85. r must stay below
    // size / 2.
    Handle(Geom2d_Circle) circle = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(0.5, 0.5), gp_Dir2d(1, 0)), r / size);
    TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(circle, surface);
    // The edge was made from a parameter curve alone; this derives the 3D curve that it also
    // needs.
    BRepLib::BuildCurves3d(edge);
    TopoDS_Wire wire = BRepBuilderAPI_MakeWire(edge);
    return BRepBuilderAPI_MakeFace(surface, wire, true);
}

TopoDS_Face makePlateWithHole(double size, double r)
{
    gp_Pln plane(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    TopoDS_Face square = BRepBuilderAPI_MakeFace(plane, -size / 2, size / 2, -size / 2, size / 2);
    TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), r));
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(edge);
    BRepBuilderAPI_MakeFace withHole(square);
    // The circle runs counter-clockwise about the plane's normal, like an outer boundary.
    // Reversed, it bounds a hole, with the material outside it.
    withHole.Add(TopoDS::Wire(hole.Reversed()));
    TopoDS_Face face = withHole.Face();
    BRepLib::BuildCurves3d(face);
    return face;
}

TopoDS_Shape makeBlockRow(int count)
{
    TopoDS_Compound row;
    BRep_Builder builder;
    builder.MakeCompound(row);
    // Blocks 10 long at a pitch of 12 leave gaps of 2, so they never touch.
    for (int k = 0; k < count; ++k)
        builder.Add(row, makeFilletedBox(10, 8, 6, 1, 2, 12.0 * k, 0));
    return row;
}

namespace {

Handle(TDocStd_Document) documentOf(const std::vector<NamedShape>& shapes)
{
    Handle(TDocStd_Document) document;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(document->Main());
    for (const NamedShape& s : shapes) {
        // Passing false keeps a compound, such as a block row, as one shape instead of splitting
        // it into an assembly.
        TDF_Label label = tool->AddShape(s.shape, false);
        // An empty name is written as one; without a name the writer would
        // call the product after its shape type.
        TDataStd_Name::Set(label, TCollection_ExtendedString(s.name.c_str(), true));
    }
    return document;
}

}  // namespace

bool writeStepFile(const std::vector<NamedShape>& shapes, const std::string& path)
{
    quietenOpenCascade();
    STEPCAFControl_Writer writer;
    if (!writer.Transfer(documentOf(shapes), STEPControl_AsIs))
        return false;
    return writer.Write(path.c_str()) == IFSelect_RetDone;
}

bool writeIgesFile(const std::vector<NamedShape>& shapes, const std::string& path)
{
    quietenOpenCascade();
    // Init registers the IGES parameters, so it must come before SetIVal, which cannot set an
    // unknown one.
    IGESControl_Controller::Init();
    Interface_Static::SetIVal("write.iges.brep.mode", 1);
    IGESCAFControl_Writer writer;
    if (!writer.Transfer(documentOf(shapes)))
        return false;
    return writer.Write(path.c_str()) != 0;
}

bool writeIgesFaces(const std::vector<TopoDS_Face>& faces, const std::vector<int>& levels, const std::string& path)
{
    quietenOpenCascade();
    IGESControl_Controller::Init();
    Interface_Static::SetIVal("write.iges.brep.mode", 0);
    Handle(TDocStd_Document) document;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(document->Main());
    Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(document->Main());
    for (size_t k = 0; k < faces.size(); ++k) {
        TDF_Label label = tool->AddShape(faces[k], false);
        // Faces beyond the end of levels are still written, but get no layer.
        if (k < levels.size())
            layers->SetLayer(label, TCollection_ExtendedString(std::to_string(levels[k]).c_str()));
    }
    IGESCAFControl_Writer writer;
    writer.SetLayerMode(true);
    const bool ok = writer.Transfer(document) && writer.Write(path.c_str()) != 0;
    // The parameter outlives this call, so solid mode is set again whether or not the write
    // succeeded.
    Interface_Static::SetIVal("write.iges.brep.mode", 1);
    return ok;
}

bool writeBrepFile(const TopoDS_Shape& shape, const std::string& path)
{
    std::ofstream out(path);
    if (!out)
        return false;
    BRepTools::Write(shape, out);
    return bool(out);
}
