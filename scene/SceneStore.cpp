/*
 * Defines the scene's global tables and the operations that keep them consistent. Patch entries
 * own their objects and refer to groups by index, while the group tables run in parallel under
 * that same index. The flag functions treat group 0 as all groups once a named one exists. The
 * scene box grows object by object and relies on a private flag to tell an empty box from one at
 * the origin.
 */
#include "scene/SceneStore.h"

#include <cstring>

#include "objects/Object.h"

PatchEntry patches[TableSize];
int patchCount = 0;

char groupNames[TableSize][GroupNameSize];
int groupFlags[TableSize];
float groupColour[TableSize][3];
int groupMaterial[TableSize];
int groupMeshColour[TableSize];
int groupLineWidth[TableSize];
int groupLevel[TableSize];
int groupCount = 0;

int selectedGroup = 0;
int loadGroup = 0;

SceneBox sceneBox = {0, 0, 0, 0, 0, 0};

int useDisplayList = 1;
int normalsFlipped = 0;
int sceneDirty = 1;

// For group 0 the bit counts as set only when every group has it, the unnamed one included.
bool testGroupFlag(int group, int bit)
{
    if (group == 0 && groupCount > 0) {
        for (int g = 0; g <= groupCount; ++g)
            if (!(groupFlags[g] & bit))
                return false;
        return true;
    }
    return (groupFlags[group] & bit) != 0;
}

// Each group flips its own bit, so mixed groups stay mixed: on, off, on becomes off, on, off.
void toggleGroupFlag(int group, int bit)
{
    if (group == 0 && groupCount > 0) {
        for (int g = 0; g <= groupCount; ++g)
            groupFlags[g] ^= bit;
    } else {
        groupFlags[group] ^= bit;
    }
    sceneDirty = 1;
}

// Clearing twice has no further effect; sceneDirty is left as it was.
void clearGroupFlag(int group, int bit)
{
    if (group == 0 && groupCount > 0) {
        for (int g = 0; g <= groupCount; ++g)
            groupFlags[g] &= ~bit;
    } else {
        groupFlags[group] &= ~bit;
    }
}

// Whether sceneBox holds a point of the current scene yet.
static bool sceneBoxHasPoint = false;

void extendSceneBox(const PatchEntry& entry, bool first)
{
    const Object* o = entry.object;
    // The restart comes before the test for empty or hidden objects, so the old box is dropped
    // even when the first object adds nothing.
    if (first) {
        sceneBox = {0, 0, 0, 0, 0, 0};
        sceneBoxHasPoint = false;
    }
    // An object without a point it shows adds nothing (not the origin either).
    if (o->boxEmpty || o->hidden)
        return;
    // The first contributing object replaces the zero box instead of being merged with it. An
    // object spanning x 5 to 8 would otherwise give 0 to 8.
    if (!sceneBoxHasPoint) {
        sceneBox = {float(o->xMin), float(o->xMax), float(o->yMin), float(o->yMax), float(o->zMin), float(o->zMax)};
        sceneBoxHasPoint = true;
        return;
    }
    if (o->xMin < sceneBox.xMin) sceneBox.xMin = float(o->xMin);
    if (o->xMax > sceneBox.xMax) sceneBox.xMax = float(o->xMax);
    if (o->yMin < sceneBox.yMin) sceneBox.yMin = float(o->yMin);
    if (o->yMax > sceneBox.yMax) sceneBox.yMax = float(o->yMax);
    if (o->zMin < sceneBox.zMin) sceneBox.zMin = float(o->zMin);
    if (o->zMax > sceneBox.zMax) sceneBox.zMax = float(o->zMax);
}

void resetGroupDisplayState()
{
    for (int g = 0; g < TableSize; ++g) {
        groupFlags[g] = DefaultGroupFlags;
        groupMaterial[g] = g;
        groupMeshColour[g] = 1;
        groupLineWidth[g] = 3;
    }
    selectedGroup = 0;
    sceneDirty = 1;
}

void releaseScene()
{
    // Every entry, not only 1 .. patchCount: a load that ended in a fatal error
    // leaves the entries it had filled above the count.
    for (int i = 1; i < TableSize; ++i) {
        // Deleting a null pointer does nothing, and clearing the pointer lets this run again
        // without a double delete. The counts and the other fields of the entries stay.
        delete patches[i].object;
        patches[i].object = nullptr;
    }
}

void resetSceneStore()
{
    // Must come before the memset, which would overwrite the only owning pointers.
    releaseScene();
    std::memset(patches, 0, sizeof patches);
    // Names above groupCount are never read; a new group writes its own.
    for (int g = 0; g <= groupCount; ++g)
        groupNames[g][0] = '\0';
    std::memset(groupFlags, 0, sizeof groupFlags);
    std::memset(groupColour, 0, sizeof groupColour);
    std::memset(groupMaterial, 0, sizeof groupMaterial);
    std::memset(groupMeshColour, 0, sizeof groupMeshColour);
    std::memset(groupLineWidth, 0, sizeof groupLineWidth);
    std::memset(groupLevel, 0, sizeof groupLevel);
    patchCount = 0;
    // Zeroed after the name loop above, which needs the old count as its bound.
    groupCount = 0;
    selectedGroup = 0;
    loadGroup = 0;
    sceneBox = {0, 0, 0, 0, 0, 0};
    sceneBoxHasPoint = false;
    useDisplayList = 1;
    normalsFlipped = 0;
    sceneDirty = 1;
}
