#pragma once

#include <string>

// Opening a scene by its path, shared by the window and the command-line tools.

// Reads the file at `path` (the name as the file system holds it) into the scene
// store: STEP, IGES, BREP, OBJ, STL and PLY files (by their extension, in any
// case) through the importer, every other file as a scene file. False when it
// cannot be opened as a file or the importer cannot read it, with the store
// untouched and `reason` (when given) saying why in a line ("The file was not
// found.", the importer's reason), to follow "File might be nonexistent or unreadable.".
bool readSceneFile(const char* path, std::string* reason = nullptr);

// The name of the file's format as messages give it: "STEP", "IGES", "BREP",
// "OBJ", "STL", "PLY" by the extension, "Ondrix" for every other file.
const char* fileFormatName(const char* path);

// The display reset after a successful read: group colours, display state,
// projection and the initial orientation. Needs the view's OpenGL context current.
void resetViewAfterLoad();
