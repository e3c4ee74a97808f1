#pragma once

#include <cstddef>
#include <string>

#include "import/ImportedScene.h"
#include "import/MeshCleaning.h"

// Mesh files: OBJ through assimp, one group per mesh of the file, named after
// the mesh (or its node), else "mesh 1", ...; STL and PLY by their own readers
// (import/StlReader, import/PlyReader), read in place from the mapped file.
// Every mesh is cleaned (import/MeshCleaning).
enum class MeshFormat { Obj, Stl, Ply };

// False, with the reason in a line, when the file cannot be read or holds no
// face; `scene` is then left as it was.
bool readMeshFile(const std::string& path, MeshFormat format, ImportedScene& scene, std::string& reason);
// The same for a file's contents in memory.
bool readMeshMemory(const char* data, size_t size, MeshFormat format, ImportedScene& scene, std::string& reason);
