// Writes the CAD and mesh examples into the folder given as the first argument
// (default: the working directory):
//   cad_filleted_block.step / .igs  a block with filleted edges and a hole
//                                  (planes, cylinders, sphere corners; trimmed)
//   cad_trimmed_disc.step          a B-spline dome trimmed to a disc
//   cad_torus.step                 a torus, R = 5, r = 1.5
//   cad_sphere.step                a sphere, r = 4
//   mesh_lumpy_ball.obj / .stl     a lumpy ball as a mesh of quadrilaterals
//                                  (OBJ) and triangles (binary STL); the
//                                  corners repeated at its poles are merged
// The solids are turned so that the default view sees them at an angle.
#include <BRepBuilderAPI_Transform.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <cstdio>
#include <string>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"

namespace {

gp_Trsf viewTilt()
{
    gp_Trsf down, turn;
    down.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), -55 * M_PI / 180);
    turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 25 * M_PI / 180);
    return down * turn;
}

TopoDS_Shape tilted(const TopoDS_Shape& shape) { return BRepBuilderAPI_Transform(shape, viewTilt(), true).Shape(); }

void tiltMesh(ImportedMesh& mesh)
{
    const gp_Trsf t = viewTilt();
    for (size_t v = 0; v < mesh.positions.size(); v += 3) {
        gp_Pnt p(mesh.positions[v], mesh.positions[v + 1], mesh.positions[v + 2]);
        p.Transform(t);
        mesh.positions[v] = p.X(), mesh.positions[v + 1] = p.Y(), mesh.positions[v + 2] = p.Z();
    }
}

bool report(bool ok, const std::string& path)
{
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
    bool ok = true;
    const std::vector<NamedShape> block = {{"Filleted block", tilted(makeFilletedBox(40, 30, 20, 3, 6))}};
    ok &= report(writeStepFile(block, dir + "cad_filleted_block.step"), dir + "cad_filleted_block.step");
    ok &= report(writeIgesFile(block, dir + "cad_filleted_block.igs"), dir + "cad_filleted_block.igs");
    ok &= report(writeStepFile({{"Trimmed disc", tilted(makeTrimmedDisc(10, 3.5))}}, dir + "cad_trimmed_disc.step"),
                 dir + "cad_trimmed_disc.step");
    ok &= report(writeStepFile({{"Torus", tilted(makeTorus(5, 1.5))}}, dir + "cad_torus.step"), dir + "cad_torus.step");
    ok &= report(writeStepFile({{"Sphere", makeSphere(4)}}, dir + "cad_sphere.step"), dir + "cad_sphere.step");
    ImportedMesh ball = lumpyBallMesh(4, 48, 24);
    tiltMesh(ball);
    ok &= report(writeObjFile(ball, dir + "mesh_lumpy_ball.obj"), dir + "mesh_lumpy_ball.obj");
    ok &= report(writeStlFile(ball, dir + "mesh_lumpy_ball.stl", true), dir + "mesh_lumpy_ball.stl");
    return ok ? 0 : 1;
}
