#include "app/SceneOpen.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "analysis/CurvatureBounds.h"
#include "analysis/SectionDrawing.h"
#include "base/Allocation.h"
#include "base/Fatal.h"
#include "base/LoadProgress.h"
#include "base/RegularFile.h"
#include "import/SceneImport.h"
#include "interrogation/ColourScale.h"
#include "render/Materials.h"
#include "render/Renderer.h"
#include "scene/DataPaths.h"
#include "scene/Loader.h"
#include "scene/SceneAside.h"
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

namespace {

// A fatal end of the read, thrown by the handler that KeepShown installs.
struct ReadEnded {
    int status;
};

[[noreturn]] void endRead(int status) { throw ReadEnded{status}; }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The scene file at `path` into the store, or the CAD or mesh file already
// read into `imported` (read from `start` on) handed over, its meshes' tables
// taken by the store.
bool readInto(const char* path, std::string* reason, ImportedScene& imported, long long start)
{
    if (reason)
        reason->clear();
    setScenePath(path);
    if (importFormatOf(path) != ImportFormat::None) {
        handOverScene(std::move(imported), start);
        return true;
    }
    // Regular files only, checked before any read: a FIFO would block the open
    // for ever, a device never end, a folder read as an empty scene.
    std::string why;
    std::FILE* f = openRegularFile(path, "r", &why);
    if (!f) {
        if (reason)
            *reason = why;
        return false;
    }
    // Closed however the load ends.
    std::unique_ptr<std::FILE, FileCloser> file(f);
    loadScene(f);
    return true;
}

}  // namespace

std::function<void()> beforeSceneReplaced;

bool readSceneFile(const char* path, std::string* reason, BadScene onBad, bool* ended)
{
    if (ended)
        *ended = false;
    // CAD and mesh files (by their extension) are read first, in a child of
    // their own, with the store untouched: the window draws the scene shown
    // meanwhile, and a file that cannot be read leaves it as it was.
    const long long start = sceneClockMilliseconds();
    ImportedScene imported;
    const ImportFormat format = importFormatOf(path);
    if (format != ImportFormat::None) {
        std::string why;
        if (!readImportedFile(path, format, imported, why)) {
            if (reason)
                *reason = why;
            return false;
        }
    }
    if (beforeSceneReplaced)
        beforeSceneReplaced();
    if (onBad == BadScene::EndProgram) {
        bool ok = false;
        try {
            ok = readInto(path, reason, imported, start);
        } catch (const LoadCancelled&) {
            // Nothing was shown before: the store is left empty.
            resetSceneStore();
            if (reason)
                *reason = "The load was cancelled.";
        }
        imported = ImportedScene();
        returnFreedMemory();
        return ok;
    }
    SceneAside shown;
    setSceneAside(shown);
    const FatalHandler saved = fatalHandler;
    fatalHandler = endRead;
    bool ok = false;
    try {
        ok = readInto(path, reason, imported, start);
        // A scene file whose reading stopped at a broken record is refused too:
        // the scene shown is worth more than the part before the break.
        if (ok && importFormatOf(path) == ImportFormat::None && !readingStopped.empty()) {
            ok = false;
            if (reason)
                *reason = readingStopped;
            if (ended)
                *ended = true;
        }
    } catch (const ReadEnded&) {
        if (reason)
            *reason = fatalReason();
        if (ended)
            *ended = true;
    } catch (const LoadCancelled&) {
        if (reason)
            *reason = "The load was cancelled.";
    }
    fatalHandler = saved;
    if (ok)
        dropSceneAside(shown);
    else
        restoreSceneAside(shown);
    // The read's data (an import's copy, the scene set aside) is freed by now.
    imported = ImportedScene();
    returnFreedMemory();
    return ok;
}

void resetViewAfterLoad()
{
    // Scene files draw every group gold; an import's groups, one a part, each in
    // its own colour.
    for (int g = 0; g < groupCapacity; ++g) {
        const float* colour = sceneImported && g >= 1 ? paletteColour(g) : groupPalette[0];
        groupColour[g][0] = colour[0];
        groupColour[g][1] = colour[1];
        groupColour[g][2] = colour[2];
    }
    resetDisplayState();
    sectionsSceneChanged();
    if (!scaleModeChosen)
        scaleMode = sceneImported ? defaultImportScale() : AutomaticScale;
    setProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
