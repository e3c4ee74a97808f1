/*
 * Reads a scene file into the patch store and makes it ready to draw. readSceneRecords alternates
 * readRecordHeader, which handles group lines and yields a patch kind, with createPatchObject,
 * whose new object reads its own body from the same stream. finishSceneLoad then settles the
 * levels, evaluates and applies the settings. The two halves hand over only the start time; the
 * rest passes through the scene store, so their order is fixed.
 */
#include "scene/Loader.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/Fatal.h"
#include "base/LoadProgress.h"
#include "base/RangeThreads.h"
#include "base/RegularFile.h"
#include "base/Report.h"
#include "geometry/Curvature.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "render/DisplayCommands.h"
#include "scene/DataPaths.h"
#include "scene/MemoryEstimate.h"
#include "scene/ParallelEvaluation.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "scene/SideFiles.h"

static long long clockMilliseconds()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set; only differences between two
    // readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long sceneClockMilliseconds() { return clockMilliseconds(); }

bool readWord(std::FILE* stream, std::string& word)
{
    word.clear();
    int c;
    do {
        c = std::getc(stream);
    } while (c != EOF && std::isspace(c));
    // No word the grammar reads is near this long: the rest of a longer one is
    // passed over, so that memory does not follow an endless word.
    constexpr size_t KeptBytes = 4096;
    while (c != EOF && !std::isspace(c)) {
        if (word.size() <= KeptBytes)
            word.push_back(char(c));
        c = std::getc(stream);
    }
    // The delimiter goes back because readGroupLevel reads the rest of the line: were the newline
    // after a group name swallowed, it would take the following line instead.
    if (c != EOF)
        std::ungetc(c, stream);
    return !word.empty();
}

int findOrAddGroup(const std::string& name)
{
    for (int g = 1; g <= groupCount; ++g)
        if (name == groupNames[g])
            return g;
    reserveGroups(groupCount + 1);
    ++groupCount;
    // Copies the terminating zero too. The length is not checked here: readRecordHeader refuses
    // names over MaxGroupNameLength before calling.
    std::memcpy(groupNames[groupCount], name.c_str(), name.size() + 1);
    return groupCount;
}

// The level after the group name: optional blanks, '#', an integer; 0 otherwise.
static int readGroupLevel(std::FILE* stream)
{
    char rest[255];
    if (!std::fgets(rest, sizeof rest, stream))
        return 0;
    int level = 0;
    // "group 3 wing #4" gives 4, while "group 3 wing" gives 0, which chooseLevels later replaces
    // by a default.
    if (std::sscanf(rest, " #%d", &level) != 1)
        return 0;
    return level;
}

int readRecordHeader(std::FILE* stream, int& kind)
{
    std::string word;
    if (!readWord(stream, word))
        return 0;
    while (word == "group" || word == "Group") {
        int unused;
        // The number must be there but is dropped: groups are told apart by name alone.
        if (std::fscanf(stream, "%d", &unused) != 1)
            return 0;
        std::string name;
        if (!readWord(stream, name))
            return 0;
        if (name.size() > size_t(MaxGroupNameLength)) {
            report("Warning: group name longer than %d characters, reading stops \n", MaxGroupNameLength);
            return 0;
        }
        int g = findOrAddGroup(name);
        if (g == 0)
            return 0;
        loadGroup = g;
        // A name that comes again overwrites its group's level, also for patches already read,
        // since levels are applied only after reading.
        groupLevel[g] = readGroupLevel(stream);
        if (!readWord(stream, word))
            return 0;
    }
    // A word that is no number becomes kind 0, which createPatchObject rejects as unknown.
    kind = std::atoi(word.c_str());
    return 1;
}

bool createPatchObject(PatchEntry& entry, std::FILE* stream)
{
    // The entry must be an element of patches, as its number is its distance from the start.
    const int number = int(&entry - patches);
    switch (entry.kind) {
    case 1: {
        auto* mesh = new PolygonMesh;
        mesh->patchNumber = number;
        entry.object = mesh;
        return mesh->read(stream) == 0;
    }
    case 3:
    case 9: {
        auto* tri = new TriBezier;
        tri->patchNumber = number;
        entry.object = tri;
        return tri->read(stream, entry.kind == 9) == 0;
    }
    case 4:
    case 5:
    case 8:
    case 10: {
        auto* quad = new QuadBezier;
        quad->patchNumber = number;
        entry.object = quad;
        // Kind 5 is the case with all three flags false.
        return quad->read(stream, entry.kind == 4, entry.kind == 8, entry.kind == 10) == 0;
    }
    default:
        std::fprintf(stderr, "Unknown patch_kind %d\n", entry.kind);
        setFatalReason("Patch " + std::to_string(number) + " is of kind " + std::to_string(entry.kind) +
                       ", which is no patch kind (Unknown patch_kind " + std::to_string(entry.kind) + ").");
        fatalExit(1);
    }
}

// Each level doubles the divisions per side, so larger scenes start coarser: 20 patches get level
// 5, 50 get 4 and 51 get 3. A tensor-product patch has 33 x 33 samples at level 5 but 9 x 9 at
// level 3.
static int defaultLevel(int count)
{
    if (count > 50)
        return 3;
    if (count >= 21)
        return 4;
    return 5;
}

static void chooseLevels()
{
    for (int g = 0; g <= groupCount; ++g) {
        // substLevel overrides the file's level, and the default fills in where the file gave none
        // or one below 1. The default depends on the whole scene's patch count, not the group's.
        int level = groupLevel[g];
        if (substLevel > 0)
            level = substLevel;
        else if (level < 1)
            level = defaultLevel(patchCount);
        if (level > MaxSubdivisionLevel) {
            report("Warning: subdivision level %d reduced to %d \n", level, MaxSubdivisionLevel);
            level = MaxSubdivisionLevel;
        }
        groupLevel[g] = level;
    }
}

static void applySettingsFile()
{
    std::string path = settingsFile();
    std::FILE* f = openRegularFile(path.c_str());
    if (!f)
        return;
    applySettings(f);
    std::fclose(f);
}

void applySettings(std::FILE* f)
{
    char word[256];
    // The width 255 leaves room for the terminating zero; unknown words are passed over.
    while (std::fscanf(f, "%255s", word) == 1) {
        if (std::strcmp(word, "FlipNormal") == 0)
            flipAllNormals();
        else if (std::strcmp(word, "NoDisplayList") == 0)
            useDisplayList = 0;
    }
}

long long beginSceneLoad()
{
    releaseScene();
    sceneImported = 0;  // the importer's hand-over sets it after this
    long long t0 = clockMilliseconds();
    std::printf("reading patch.. \n");
    // Zero means no level asked for, so group 0 gets the default in chooseLevels.
    groupLevel[0] = 0;
    return t0;
}

void finishSceneLoad(long long t0)
{
    long long t1 = clockMilliseconds();
    std::printf("Load complete. Total number of patches: %d, time used: %d milliseconds \n", patchCount,
                int(t1 - t0));

    beginCurvatureRange();
    chooseLevels();
    const int threads = evaluationThreads();
    // Must follow chooseLevels, whose levels it may lower, and precede evaluation, which allocates
    // the samples. It may also reduce patchCount. Both calls take the same thread count because
    // each worker holds temporaries of its own.
    fitLevelsToMemory(threads);
    evaluatePatches(threads);
    boxDrawnSurface();
    // Comes after evaluation, which would otherwise reset the normals that "FlipNormal" turns.
    applySettingsFile();
    readViewSize();
    long long t2 = clockMilliseconds();
    std::printf("\nDone. time used: %d milliseconds \n", int(t2 - t1));
}

void loadScene(std::FILE* stream) { finishSceneLoad(readSceneRecords(stream)); }

std::string readingStopped;

long long readSceneRecords(std::FILE* stream)
{
    long long t0 = beginSceneLoad();
    readingStopped.clear();
    std::rewind(stream);

    int kind = 0;
    int ok = readRecordHeader(stream, kind);
    int i = 1;
    while (ok) {
        // May throw LoadCancelled, which ends the load from here.
        checkLoadProgress();
        reservePatches(i);
        PatchEntry& entry = patches[i];
        entry.kind = kind;
        entry.group = loadGroup;
        entry.object = nullptr;
        if (!createPatchObject(entry, stream)) {
            // The record cannot be in the rest of the file (its reader said so):
            // the patches before it are the scene.
            readingStopped = "Patch " + std::to_string(i) +
                             " is cut short or damaged: the rest of the file cannot hold it.";
            // The half-read object falls outside patchCount, so it is freed here.
            delete entry.object;
            entry.object = nullptr;
            ok = 0;
            break;
        }
        extendSceneBox(entry, i == 1);
        ok = readRecordHeader(stream, kind);
        ++i;
    }
    // On both ways out i is one past the last good patch: if patch 7 is damaged, i is still 7 and
    // 6 patches remain.
    patchCount = i - 1;
    return t0;
}
