#include "app/SceneOpen.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "import/SceneImport.h"
#include "render/Renderer.h"
#include "scene/DataPaths.h"
#include "scene/Loader.h"
#include "scene/SceneStore.h"

const char* fileFormatName(const char* path)
{
    switch (importFormatOf(path)) {
    case ImportFormat::Step:
        return "STEP";
    case ImportFormat::Iges:
        return "IGES";
    case ImportFormat::Brep:
        return "BREP";
    case ImportFormat::Obj:
        return "OBJ";
    case ImportFormat::Stl:
        return "STL";
    case ImportFormat::Ply:
        return "PLY";
    default:
        return "Ondrix";
    }
}

// Why the file did not open, as a sentence.
static std::string openFailure(int error, bool directory)
{
    if (directory)
        return "It is a folder, not a file.";
    switch (error) {
    case ENOENT:
        return "The file was not found.";
    case EACCES:
    case EPERM:
        return "You have no permission to read it.";
    default:
        return std::string("The system could not open it (") + std::strerror(error) + ").";
    }
}

bool readSceneFile(const char* path, std::string* reason)
{
    if (reason)
        reason->clear();
    setScenePath(path);
    std::FILE* f = std::fopen(path, "r");
    // On POSIX a directory opens for reading and then reads as an empty scene;
    // it is refused like any other file that cannot be read.
    const int error = errno;
    struct stat info;
    const bool directory = f && fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode);
    if (directory) {
        std::fclose(f);
        f = nullptr;
    }
    if (!f) {
        if (reason)
            *reason = openFailure(error, directory);
        return false;
    }
    // CAD and mesh files by their extension; everything else is a scene file.
    const ImportFormat format = importFormatOf(path);
    if (format != ImportFormat::None) {
        std::fclose(f);
        std::string why;
        const bool ok = importSceneFile(path, format, why);
        if (!ok && reason)
            *reason = why;
        return ok;
    }
    loadScene(f);
    std::fclose(f);
    return true;
}

void resetViewAfterLoad()
{
    for (int g = 0; g < groupCapacity; ++g) {
        groupColour[g][0] = 0.65f;
        groupColour[g][1] = 0.5f;
        groupColour[g][2] = 0.1f;
    }
    resetDisplayState();
    setProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
