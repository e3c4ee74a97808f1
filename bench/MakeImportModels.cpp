// Writes the models of the import measurements into the folder given as the
// first argument: blocks.step (filleted blocks with a hole, 27 faces each,
// over 500 faces) and a torus of 1,000,000 triangles as torus.obj,
// torus.stl (binary) and torus.ply (binary).
#include <TopExp_Explorer.hxx>

#include <cstdio>
#include <string>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
    const TopoDS_Shape blocks = makeBlockRow(19);
    int faces = 0;
    for (TopExp_Explorer e(blocks, TopAbs_FACE); e.More(); e.Next())
        ++faces;
    bool ok = writeStepFile({{"blocks", blocks}}, dir + "blocks.step");
    std::printf("blocks.step: %d faces\n", faces);
    const ImportedMesh torus = torusMesh(5, 1.5, 1000, 500, true);
    ok = writeObjFile(torus, dir + "torus.obj") && ok;
    ok = writeStlFile(torus, dir + "torus.stl", true) && ok;
    ok = writePlyFile(torus, dir + "torus.ply", true) && ok;
    std::printf("torus: %d vertices, %d triangles\n", torus.vertexCount(), torus.faceCount());
    return ok ? 0 : 1;
}
