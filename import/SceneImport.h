#pragma once

#include <cstddef>
#include <string>

#include "import/ImportProcess.h"
#include "import/ImportedScene.h"

// The formats the importer reads, told by the file name's extension.
enum class ImportFormat { None, Step, Iges, Brep, Obj, Stl, Ply };

// ".step", ".stp", ".iges", ".igs", ".brep", ".obj", ".stl", ".ply" in any
// case; None for every other name (scene files and the rest).
ImportFormat importFormatOf(const std::string& path);

// Reads the file into plain data with the format's reader, in a child process
// with its bounds (import/ImportProcess: importLimits, importWait): a crash, a
// hang or a want of memory of the libraries on a hostile file ends the child
// only. Regular files only. False with the reason in a line, `scene` then left
// as it was.
bool readImportedFile(const std::string& path, ImportFormat format, ImportedScene& scene, std::string& reason);
// The same reader in this process, guarded against the crashes that signals
// can catch (import/ReaderGuard): what the child runs.
bool readImportedFileHere(const std::string& path, ImportFormat format, ImportedScene& scene, std::string& reason);

// Called while a file is read in its child (see ImportWait); null by default.
// The window runs its progress bar with Cancel there.
extern ImportWait importWait;
// Whether the last readImportedFile was cancelled through importWait.
extern bool importCancelled;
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
// The same, taking each mesh's tables as it goes (the scene is left without
// them), so that a large mesh is never held twice.
void handOverScene(ImportedScene&& scene, long long startMilliseconds);

// Both steps; false with the store untouched when the file cannot be read.
bool importSceneFile(const std::string& path, ImportFormat format, std::string& reason);
