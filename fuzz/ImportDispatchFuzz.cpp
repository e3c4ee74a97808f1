// The whole import of a file as the program opens it: the first byte chooses
// the name's extension (".step", ".stp", ".iges", ".igs", ".brep", ".obj",
// ".stl", ".ply"), the rest is the file, read through the dispatch by
// extension in the guarded child (readImportedFile) with a budget of a few
// seconds, then handed to the scene store at level 1. A crash, a hang or a
// want of memory of the libraries is the child's, and a clean failure here.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "import/SceneImport.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const extensions[] = {".step", ".stp", ".iges", ".igs", ".brep", ".obj", ".stl", ".ply"};
    static const std::string dir = [] {
        setenv("ONDRIX_IMPORT_SECONDS", "5", 1);
        char pattern[] = "/tmp/ondrix-import-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    if (size < 1)
        return 0;
    const std::string path = dir + "/input" + extensions[data[0] % 8];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    std::fclose(f);
    ImportedScene scene;
    std::string reason;
    if (written && readImportedFile(path, importFormatOf(path), scene, reason)) {
        resetSceneStore();
        substLevel = 1;
        readGuarded([&] { handOverScene(scene, 0); });
        resetSceneStore();
    }
    unlink(path.c_str());
    return 0;
}
