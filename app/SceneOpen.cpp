#include "app/SceneOpen.h"

#include <GL/gl.h>

#include <cstdio>

#include "base/RegularFile.h"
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

bool readSceneFile(const char* path, std::string* reason)
{
    if (reason)
        reason->clear();
    setScenePath(path);
    // Regular files only, checked before any read: a FIFO would block the open
    // for ever, a device never end, a folder read as an empty scene.
    std::string why;
    std::FILE* f = openRegularFile(path, "r", &why);
    if (!f) {
        if (reason)
            *reason = why;
        return false;
    }
    // CAD and mesh files by their extension; everything else is a scene file.
    const ImportFormat format = importFormatOf(path);
    if (format != ImportFormat::None) {
        std::fclose(f);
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
