// assimp alone reading a mesh file, as the mesh reader asks it to (data
// structure checked, no other post-processing): the reference of the mesh
// measurements, timed as a whole process like the viewer's first frame.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], aiProcess_ValidateDataStructure);
    if (!scene)
        return 1;
    unsigned faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        faces += scene->mMeshes[m]->mNumFaces;
    std::printf("%u faces\n", faces);
    return 0;
}
