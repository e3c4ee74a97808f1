#pragma once

#include <cstddef>
#include <string>

#include "import/ImportedScene.h"

// STL files read in place, without a library's whole scene first: binary
// (80 bytes of header, a facet count, 50 bytes a facet) when the file has the
// size its count gives, else ASCII ("solid NAME", facets of "vertex x y z"
// lines, "endsolid"), one group per solid, named after it. The corners of
// each facet are welded by position (import/MeshCleaning) on `threads`
// threads (0: the load's). False, with the reason, when the file is neither
// or holds no face.
bool readStlMesh(const char* data, size_t size, int threads, ImportedScene& scene, std::string& reason);
