#pragma once

#include <cstddef>
#include <string>

#include "import/ImportedScene.h"

// Mesh files through assimp: OBJ, STL (ASCII and binary) and PLY, one group
// per mesh of the file, named after the mesh (or its node), else "mesh 1", ...
enum class MeshFormat { Obj, Stl, Ply };

// False, with the reason in a line, when the file cannot be read or holds no
// face; `scene` is then left as it was.
bool readMeshFile(const std::string& path, MeshFormat format, ImportedScene& scene, std::string& reason);
// The same for a file's contents in memory.
bool readMeshMemory(const char* data, size_t size, MeshFormat format, ImportedScene& scene, std::string& reason);

// The cleaning every mesh gets: vertices at the same position welded into one,
// corners repeated in a row merged, faces left with fewer than 3 corners or no
// area dropped, faces of more than MaxSide corners split into fans of at most
// MaxSide. `raw` may hold one vertex per face corner; unused vertices are left out.
ImportedMesh cleanMesh(const ImportedMesh& raw);

// Whether a PLY file's header is complete and announces no more data than the
// file holds (assimp would wait on a cut header and read far past a cut body).
// `head` holds the file's first bytes, `size` is the whole file's size.
bool plyHeaderFits(const char* head, size_t headSize, size_t size, std::string& reason);
