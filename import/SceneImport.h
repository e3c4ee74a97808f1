#pragma once

#include <cstddef>
#include <string>

#include "import/ImportedScene.h"

// The formats the importer reads, told by the file name's extension.
enum class ImportFormat { None, Step, Iges, Brep, Obj, Stl, Ply };

// ".step", ".stp", ".iges", ".igs", ".brep", ".obj", ".stl", ".ply" in any
// case; None for every other name (scene files and the rest).
ImportFormat importFormatOf(const std::string& path);

// Reads the file into plain data with the format's reader, guarded against
// crashes of the libraries on corrupt files (import/ReaderGuard). False with
// the reason in a line, `scene` then left as it was.
bool readImportedFile(const std::string& path, ImportFormat format, ImportedScene& scene, std::string& reason);
// The same for a file's contents in memory.
bool readImportedMemory(const char* data, size_t size, ImportFormat format, ImportedScene& scene,
                        std::string& reason);

// Hands the data to the scene store as the scene-file loader does: the
// previous scene released, one QuadBezier per piece (kind 5, or 8 when
// rational) and one PolygonMesh per mesh (kind 1), each group created or found
// by its name, the scene box, then the post-load steps of every load
// (evaluation at the default levels or "-subst", "Ondrix.ini", the view size).
// `startMilliseconds` is when the reading began, for the load line.
void handOverScene(const ImportedScene& scene, long long startMilliseconds);

// Both steps; false with the store untouched when the file cannot be read.
bool importSceneFile(const std::string& path, ImportFormat format, std::string& reason);
