// The mesh importer's own code: the PLY and STL readers (one thread) on the
// whole input as a file's bytes, then the input
// as a raw mesh (one vertex per corner, as assimp hands them over) cleaned
// (welding, repeated corners, faces without area, faces beyond MaxSide split)
// and handed to the scene store.
//   byte 0: vertex count - 1; then 3 bytes a vertex (coordinates in eighths,
//   127 NaN, 126 infinity); then faces: a corner count (0 .. 59), its corners.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "import/MeshCleaning.h"
#include "import/PlyReader.h"
#include "import/StlReader.h"
#include "import/SceneImport.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reason;
    {
        ImportedMesh ply;
        std::vector<std::string> notes;
        readPlyMesh(reinterpret_cast<const char*>(data), size, 1, ply, notes, reason);
        ImportedScene stl;
        readStlMesh(reinterpret_cast<const char*>(data), size, 1, stl, reason);
    }
    if (size < 1)
        return 0;
    const int vertices = data[0] + 1;
    size_t at = 1;
    if (size < at + 3 * size_t(vertices))
        return 0;
    ImportedMesh raw;
    for (int k = 0; k < 3 * vertices; ++k) {
        const int8_t b = int8_t(data[at++]);
        raw.positions.push_back(b == 127    ? std::numeric_limits<double>::quiet_NaN()
                                : b == 126 ? std::numeric_limits<double>::infinity()
                                           : b / 8.0);
    }
    while (at < size) {
        const int n = data[at++] % 60;
        if (at + size_t(n) > size)
            break;
        raw.faceSizes.push_back(n);
        for (int k = 0; k < n; ++k)
            raw.corners.push_back(data[at++] % vertices);
    }
    ImportedScene scene;
    scene.groups.push_back(ImportedGroup{"mesh", {}, {cleanMesh(raw)}});
    resetSceneStore();
    substLevel = 1;
    readGuarded([&] {
        if (scene.groups[0].meshes[0].faceCount() > 0)
            handOverScene(scene, 0);
    });
    resetSceneStore();
    return 0;
}
