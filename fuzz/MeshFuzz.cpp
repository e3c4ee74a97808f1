// The polygon mesh reader alone (the body of a kind-1 record): counts, vertices,
// faces, the fan walk and the normals; then a flip.
#include "fuzz/FuzzSupport.h"
#include "objects/Polygon/PolygonMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    PolygonMesh mesh;
    mesh.patchNumber = 1;
    readGuarded([&] {
        if (mesh.read(f) == 0)
            mesh.flipNormal();
    });
    std::fclose(f);
    return 0;
}
