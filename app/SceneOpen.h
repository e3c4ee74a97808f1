#pragma once

#include <functional>
#include <string>

// Opening a scene by its path, shared by the window and the command-line tools.

// Reads the file at `path` (the name as the file system holds it) into the scene
// store: STEP, IGES, BREP, OBJ, STL and PLY files (by their extension, in any
// case) through the importer, every other file as a scene file. False when it
// cannot be opened as a file or the importer cannot read it, with the store
// untouched and `reason` (when given) saying why in a line ("The file was not
// found.", the importer's reason), to follow "File might be nonexistent or unreadable.".
//
// What a read does that would end the program (an unknown patch kind, a mesh
// face of more than 50 corners, a triangular patch of degree above 40, no
// memory): with EndProgram, end it as the loader always has; with KeepShown, put
// the scene shown before back, untouched, and give false with `ended` (when
// given) true and `reason` the fatal end's. KeepShown also refuses a scene file
// whose reading stopped at a broken record (readingStopped), where EndProgram
// keeps the patches before it.
enum class BadScene { EndProgram, KeepShown };
// Called by readSceneFile just before the store starts to change (a CAD or
// mesh file: once the child has read it), when set; the window stops drawing
// the store then.
extern std::function<void()> beforeSceneReplaced;
bool readSceneFile(const char* path, std::string* reason = nullptr, BadScene onBad = BadScene::EndProgram,
                   bool* ended = nullptr);

// The name of the file's format as messages give it: "STEP", "IGES", "BREP",
// "OBJ", "STL", "PLY" by the extension, "Ondrix" for every other file.
const char* fileFormatName(const char* path);

// The display reset after a successful read: group colours, display state,
// projection and the initial orientation. Needs the view's OpenGL context current.
void resetViewAfterLoad();
