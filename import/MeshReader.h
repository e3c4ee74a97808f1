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

// Whether a PLY file holds all the data its header announces (assimp waits
// forever on a cut header and reads far past a cut body): the header complete,
// every element's entries there, lists walked by their counts.
bool plyComplete(const char* data, size_t size, std::string& reason);
// Whether an STL file is whole: binary of exactly the size its facet count
// gives, or ASCII ending with its "endsolid" line (assimp takes a cut ASCII
// file as the facets before the cut).
bool stlComplete(const char* data, size_t size, std::string& reason);
