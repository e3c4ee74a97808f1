#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "import/ImportedScene.h"

// PLY files (ASCII, binary little- and big-endian) read in place, without a
// library's whole scene first: the vertices' x, y and z, the faces' corner
// lists ("vertex_indices" or "vertex_index") and triangle strips (element
// "tristrips", a -1 in a strip starting the next strip), then cleaned
// (import/MeshCleaning) on `threads` threads (0: the load's). Elements the
// viewer has no use for are passed over, and `notes` gets one line naming
// what was left out. False, with the reason, when the file is not whole
// (cut short, a bad list count) or holds no face.
bool readPlyMesh(const char* data, size_t size, int threads, ImportedMesh& mesh, std::vector<std::string>& notes,
                 std::string& reason);
