// Open CASCADE alone on a STEP file: read, transfer to a shape and mesh it
// (BRepMesh, linear deflection of 1e-3 of the box diagonal, 0.5 rad), the
// floor under any viewer's STEP import. Prints the faces and triangles.
//   occt_step_mesh FILE.step
#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: occt_step_mesh FILE.step\n");
        return 2;
    }
    STEPControl_Reader reader;
    if (reader.ReadFile(argv[1]) != IFSelect_RetDone)
        return 1;
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    const double diagonal = std::sqrt(box.SquareExtent());
    BRepMesh_IncrementalMesh mesh(shape, 1e-3 * diagonal, false, 0.5, true);
    long faces = 0, triangles = 0;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        TopLoc_Location place;
        const Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.Current()), place);
        ++faces;
        if (!t.IsNull())
            triangles += t->NbTriangles();
    }
    std::printf("faces=%ld triangles=%ld\n", faces, triangles);
    return 0;
}
