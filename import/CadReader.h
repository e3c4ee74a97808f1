#pragma once

#include <cstddef>
#include <string>

#include <vector>

#include "import/CadConversion.h"
#include "import/ImportedScene.h"

// CAD files through Open CASCADE: STEP and IGES (with their product and body
// names) and OCCT's own BREP.
enum class CadFormat { Step, Iges, Brep };

// Reads the file and converts every face (import/CadConversion). False, with
// the reason in a line, when the file cannot be read or holds no surface that
// can be shown; `scene` is then left as it was.
bool readCadFile(const std::string& path, CadFormat format, ImportedScene& scene, std::string& reason);
// The same for a file's contents in memory.
bool readCadMemory(const char* data, size_t size, CadFormat format, ImportedScene& scene, std::string& reason);

// readCadFile's two steps: the file's parts as Open CASCADE reads them (with
// their names), then their conversion (also printing the file's notes on
// approximated and skipped faces). False with the reason.
bool readCadParts(const std::string& path, CadFormat format, std::vector<NamedShape>& parts, std::string& reason);
bool convertCadParts(const std::vector<NamedShape>& parts, CadFormat format, ImportedScene& scene,
                     std::string& reason);

// Takes Open CASCADE's own printing off standard output, where the program's
// lines go; called by the readers before their first use of it.
void quietenOpenCascade();
