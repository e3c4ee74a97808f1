#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "import/ImportedScene.h"

// Writes imported data as a scene file that any scene-file reader loads: a
// group line per group (its name with blanks as '_'), a kind-5 record per
// polynomial piece, kind 8 per rational one (homogeneous points w x, w y, w z,
// w), kind 1 per mesh. Scene files have no trimming: every piece that touches
// its face is written whole. Numbers in the C locale's form, exact (%.17g).
void writeSceneFile(const ImportedScene& scene, std::FILE* out);

// One warning line per trimmed face, for the reader of the written file.
std::vector<std::string> trimmedFaceWarnings(const ImportedScene& scene);
