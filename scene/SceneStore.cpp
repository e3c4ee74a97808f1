/*
 * Holds the program's one scene in global tables indexed by patch and by group, and grows, boxes,
 * resets and swaps them. An entry has to be reserved before it is filled, and the group tables are
 * parallel arrays sharing groupCapacity, so they grow together. Patch entries own their objects;
 * releasing a scene deletes the objects but keeps the tables for reuse. For a load that may fail,
 * the tables are moved out as pointers and replaced by new ones without objects, and the old set
 * is later either put back or freed. Nothing here locks, so callers must serialise changes.
 */
#include "scene/SceneStore.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <algorithm>
#include <cmath>

#include "base/Allocation.h"
#include "objects/Object.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"

namespace {

// `table` of `count` entries grown to `wanted`, the new entries zero.
template <class T>
T* grownTable(T* table, int count, int wanted)
{
    // A null table makes realloc allocate, so the same call creates and grows. Entries move as raw
    // bytes, which T must allow, and `wanted` must not be below `count`, or the size given to
    // memset would wrap around.
    void* grown = std::realloc(static_cast<void*>(table), checkedProduct(size_t(wanted), sizeof(T)));
    if (!grown)
        outOfMemory();
    T* t = static_cast<T*>(grown);
    std::memset(static_cast<void*>(t + count), 0, size_t(wanted - count) * sizeof(T));
    return t;
}

// The capacity that holds entry `last`: at least half as much again as now.
int grownCapacity(int capacity, int last)
{
    if (last < 0 || last >= INT_MAX - 1)
        outOfMemory();
    // Computed in long long because half as much again can exceed int. From 6500 entries, last =
    // 6500 gives 9750; last = 20000 lies beyond that and gives 20001.
    long long wanted = (long long)capacity + capacity / 2;
    if (wanted < (long long)last + 1)
        wanted = (long long)last + 1;
    if (wanted > INT_MAX - 1)
        wanted = INT_MAX - 1;
    return int(wanted);
}

}  // namespace

// These tables are allocated while globals are initialised. The order between source files is not
// fixed there, so an initialiser elsewhere must not use them.
PatchEntry* patches = grownTable<PatchEntry>(nullptr, 0, InitialTableSize);
int patchCapacity = InitialTableSize;
int patchCount = 0;

char (*groupNames)[GroupNameSize] = grownTable<char[GroupNameSize]>(nullptr, 0, InitialTableSize);
int* groupFlags = grownTable<int>(nullptr, 0, InitialTableSize);
float (*groupColour)[3] = grownTable<float[3]>(nullptr, 0, InitialTableSize);
int* groupMaterial = grownTable<int>(nullptr, 0, InitialTableSize);
int* groupMeshColour = grownTable<int>(nullptr, 0, InitialTableSize);
int* groupLineWidth = grownTable<int>(nullptr, 0, InitialTableSize);
int* groupLevel = grownTable<int>(nullptr, 0, InitialTableSize);
int* groupHidden = grownTable<int>(nullptr, 0, InitialTableSize);
int* groupFlipped = grownTable<int>(nullptr, 0, InitialTableSize);
int groupCapacity = InitialTableSize;
int groupCount = 0;

void reservePatches(int last)
{
    if (last < patchCapacity)
        return;
    const int capacity = grownCapacity(patchCapacity, last);
    patches = grownTable(patches, patchCapacity, capacity);
    patchCapacity = capacity;
}

void reserveGroups(int last)
{
    if (last < groupCapacity)
        return;
    const int capacity = grownCapacity(groupCapacity, last);
    groupNames = grownTable(groupNames, groupCapacity, capacity);
    groupFlags = grownTable(groupFlags, groupCapacity, capacity);
    groupColour = grownTable(groupColour, groupCapacity, capacity);
    groupMaterial = grownTable(groupMaterial, groupCapacity, capacity);
    groupMeshColour = grownTable(groupMeshColour, groupCapacity, capacity);
    groupLineWidth = grownTable(groupLineWidth, groupCapacity, capacity);
    groupLevel = grownTable(groupLevel, groupCapacity, capacity);
    groupHidden = grownTable(groupHidden, groupCapacity, capacity);
    groupFlipped = grownTable(groupFlipped, groupCapacity, capacity);
    // Set last: each call above needs the old capacity to know where its new, zeroed entries
    // begin.
    groupCapacity = capacity;
}

int selectedGroup = 0;
int loadGroup = 0;

SceneBox sceneBox = {0, 0, 0, 0, 0, 0};
int sceneImported = 0;

int useDisplayList = 1;
int normalsFlipped = 0;
int sceneDirty = 1;

// For group 0 with named groups the answer is true only when all of them, group 0 included, have
// the bit; one group without it makes it false. The index is not checked against groupCapacity.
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

// Flips each group on its own, so a mixed state stays mixed: with ShowPatch on in group 1 and off
// in group 2, group 2 alone has it afterwards. To bring all groups to one state, clear the bit
// first, then toggle.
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

// Pass `first` as true for the first patch of a scene, or its box is merged with the one left by
// the previous scene.
void extendSceneBox(const PatchEntry& entry, bool first)
{
    const Object* o = entry.object;
    if (first) {
        sceneBox = {0, 0, 0, 0, 0, 0};
        sceneBoxHasPoint = false;
    }
    // An object without a point it shows adds nothing (not the origin either).
    if (o->boxEmpty || o->hidden)
        return;
    // The first box replaces the zero box instead of widening it: a scene spanning x 5 to 7 would
    // otherwise get 0 to 7.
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

// The box of the drawn surfaces of every patch, or of the shown ones only;
// false when there is none.
static bool drawnBox(bool shownOnly, SceneBox* box)
{
    bool any = false;
    auto add = [&](double x, double y, double z) {
        // One NaN or infinite coordinate drops the whole point, so a bad sample cannot spoil the
        // box.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return;
        if (!any) {
            *box = {float(x), float(x), float(y), float(y), float(z), float(z)};
            any = true;
            return;
        }
        box->xMin = std::min(box->xMin, float(x)), box->xMax = std::max(box->xMax, float(x));
        box->yMin = std::min(box->yMin, float(y)), box->yMax = std::max(box->yMax, float(y));
        box->zMin = std::min(box->zMin, float(z)), box->zMax = std::max(box->zMax, float(z));
    };
    for (int p = 1; p <= patchCount; ++p) {
        const Object* o = patches[p].object;
        if (!o || o->boxEmpty || o->hidden || (shownOnly && !patchShown(p)))
            continue;
        // The object's class decides here, not the entry's kind. A null `bezier` then means an
        // object that is neither patch class, which is boxed by its stored extents.
        const auto* quad = dynamic_cast<const QuadBezier*>(o);
        const auto* tri = dynamic_cast<const TriBezier*>(o);
        const Bezier* bezier = quad ? static_cast<const Bezier*>(quad) : tri;
        if (!bezier || !bezier->evaluated) {
            // A mesh's box is its vertices'; an unevaluated patch shows nothing.
            if (!bezier) {
                // Two opposite corners are enough to span the whole stored box.
                add(o->xMin, o->yMin, o->zMin);
                add(o->xMax, o->yMax, o->zMax);
            }
            continue;
        }
        // Only vertices of the remaining triangles count, so samples in trimmed-away areas do not
        // enlarge the box. A vertex shared by several triangles is added repeatedly, which changes
        // nothing.
        if (quad && quad->sampleTrim) {
            for (unsigned i : quad->trimTriangles) {
                Vec4 point;
                quad->trimmedVertex(i, &point, nullptr);
                add(point.x, point.y, point.z);
            }
            continue;
        }
        const size_t count = quad ? quad->sampleCount() : TriBezier::sampleCount(tri->resolution);
        for (size_t i = 0; i < count; ++i)
            add(bezier->samplePoints[i].x, bezier->samplePoints[i].y, bezier->samplePoints[i].z);
    }
    return any;
}

// Run it after evaluation: before that, patches add nothing and only meshes are boxed. Patches in
// hidden groups count here, since a group's visibility is not asked for.
void boxDrawnSurface()
{
    if (!drawnBox(false, &sceneBox))
        sceneBox = {0, 0, 0, 0, 0, 0};
}

bool shownDrawnBox(SceneBox* box) { return drawnBox(true, box); }

bool patchShown(int entry)
{
    if (entry < 1 || entry > patchCount || !patches[entry].object || patches[entry].object->hidden)
        return false;
    const int g = patches[entry].group;
    // A group number outside the table counts as shown; the range tests must come first to keep
    // groupHidden from being read out of bounds.
    return g < 0 || g >= groupCapacity || !groupHidden[g];
}

bool groupsDiffer()
{
    for (int g = 0; g <= groupCount && g < groupCapacity; ++g)
        if (groupHidden[g] || groupFlipped[g])
            return true;
    return false;
}

void resetGroupDisplayState()
{
    // Covers the whole capacity, not just the groups in use. Entries added by growth are zero,
    // with no display bit set, so this has to run after the load that added them.
    for (int g = 0; g < groupCapacity; ++g) {
        groupFlags[g] = DefaultGroupFlags;
        // In a scene file the group number doubles as the material, so group 10 gets 10 (random)
        // and group 11 gets 11 (transparent); imported groups get 0 and use groupColour.
        groupMaterial[g] = sceneImported ? 0 : g;
        groupMeshColour[g] = 1;
        groupLineWidth[g] = 3;
        groupHidden[g] = 0;
        groupFlipped[g] = 0;
    }
    selectedGroup = 0;
    sceneDirty = 1;
}

void releaseScene()
{
    // Every entry, not only 1 .. patchCount: a load that ended in a fatal error
    // leaves the entries it had filled above the count.
    for (int i = 1; i < patchCapacity; ++i) {
        delete patches[i].object;
        // Nulled so that a second release deletes nothing twice. patchCount is left as it was, so
        // until it is reset, entries within the count may have no object.
        patches[i].object = nullptr;
    }
    returnFreedMemory();
}

void resetSceneStore()
{
    // Must precede the memset of the patch table, which would wipe the only pointers to the
    // objects. The tables keep their grown capacity.
    releaseScene();
    const size_t groups = size_t(groupCapacity);
    std::memset(static_cast<void*>(patches), 0, size_t(patchCapacity) * sizeof *patches);
    // Names above groupCount are never read; a new group writes its own.
    for (int g = 0; g <= groupCount; ++g)
        groupNames[g][0] = '\0';
    std::memset(groupFlags, 0, groups * sizeof *groupFlags);
    std::memset(groupColour, 0, groups * sizeof *groupColour);
    std::memset(groupMaterial, 0, groups * sizeof *groupMaterial);
    std::memset(groupMeshColour, 0, groups * sizeof *groupMeshColour);
    std::memset(groupLineWidth, 0, groups * sizeof *groupLineWidth);
    std::memset(groupLevel, 0, groups * sizeof *groupLevel);
    std::memset(groupHidden, 0, groups * sizeof *groupHidden);
    std::memset(groupFlipped, 0, groups * sizeof *groupFlipped);
    patchCount = 0;
    groupCount = 0;
    selectedGroup = 0;
    loadGroup = 0;
    sceneBox = {0, 0, 0, 0, 0, 0};
    sceneBoxHasPoint = false;
    useDisplayList = 1;
    normalsFlipped = 0;
    sceneDirty = 1;
}

double sceneSize()
{
    // Extents are taken in double because a float difference can overflow: from -3e38 to 3e38 is
    // 6e38, beyond float. fmax passes over a NaN extent when another is a number; the test below
    // catches what remains.
    const double size = std::fmax(std::fmax(double(sceneBox.xMax) - sceneBox.xMin, double(sceneBox.yMax) - sceneBox.yMin),
                                  double(sceneBox.zMax) - sceneBox.zMin);
    return std::isfinite(size) && size > 0 ? size : 0;
}

namespace {

// The store's tables and values, as they are, into `t`.
SceneTables currentTables()
{
    // Copies pointers, not contents: the result and the globals name the same tables until one
    // side is replaced. groupHidden, groupFlipped and selectedGroup are not part of the set and
    // stay in place.
    SceneTables t;
    t.patches = patches;
    t.patchCapacity = patchCapacity;
    t.patchCount = patchCount;
    t.groupNames = groupNames;
    t.groupFlags = groupFlags;
    t.groupColour = groupColour;
    t.groupMaterial = groupMaterial;
    t.groupMeshColour = groupMeshColour;
    t.groupLineWidth = groupLineWidth;
    t.groupLevel = groupLevel;
    t.groupCapacity = groupCapacity;
    t.groupCount = groupCount;
    t.loadGroup = loadGroup;
    t.sceneBox = sceneBox;
    t.sceneBoxHasPoint = sceneBoxHasPoint;
    t.useDisplayList = useDisplayList;
    t.normalsFlipped = normalsFlipped;
    return t;
}

// Overwrites the global pointers without freeing them, so the previous tables must already be
// freed or held elsewhere. The display list still shows the other scene, hence sceneDirty.
void installTables(const SceneTables& t)
{
    patches = t.patches;
    patchCapacity = t.patchCapacity;
    patchCount = t.patchCount;
    groupNames = t.groupNames;
    groupFlags = t.groupFlags;
    groupColour = t.groupColour;
    groupMaterial = t.groupMaterial;
    groupMeshColour = t.groupMeshColour;
    groupLineWidth = t.groupLineWidth;
    groupLevel = t.groupLevel;
    groupCapacity = t.groupCapacity;
    groupCount = t.groupCount;
    loadGroup = t.loadGroup;
    sceneBox = t.sceneBox;
    sceneBoxHasPoint = t.sceneBoxHasPoint;
    useDisplayList = t.useDisplayList;
    normalsFlipped = t.normalsFlipped;
    sceneDirty = 1;
}

SceneTables emptyTables()
{
    SceneTables t;
    t.patches = grownTable<PatchEntry>(nullptr, 0, InitialTableSize);
    t.patchCapacity = InitialTableSize;
    t.groupNames = grownTable<char[GroupNameSize]>(nullptr, 0, InitialTableSize);
    t.groupFlags = grownTable<int>(nullptr, 0, InitialTableSize);
    t.groupColour = grownTable<float[3]>(nullptr, 0, InitialTableSize);
    t.groupMaterial = grownTable<int>(nullptr, 0, InitialTableSize);
    t.groupMeshColour = grownTable<int>(nullptr, 0, InitialTableSize);
    t.groupLineWidth = grownTable<int>(nullptr, 0, InitialTableSize);
    t.groupLevel = grownTable<int>(nullptr, 0, InitialTableSize);
    t.groupCapacity = InitialTableSize;
    return t;
}

void reservePatchesOf(SceneTables& t, int last)
{
    if (last < t.patchCapacity)
        return;
    // Grows to exactly the size asked for, without the spare half, since the wanted capacity is
    // already known.
    t.patches = grownTable(t.patches, t.patchCapacity, last + 1);
    t.patchCapacity = last + 1;
}

}  // namespace

void moveSceneTablesOut(SceneTables& out)
{
    // Whatever `out` held is overwritten, not freed, so it must come in empty.
    out = currentTables();
    // The next load starts from the store as the last one left it, but for the
    // objects: a load writes only the groups it reads, and the display reset
    // after it the rest; useDisplayList and normalsFlipped no load resets.
    SceneTables next = emptyTables();
    reservePatchesOf(next, out.patchCapacity - 1);
    // The group capacity has to stay the same: groupHidden and groupFlipped are not replaced and
    // must remain at least groupCapacity long.
    const int groups = out.groupCapacity;
    next.groupNames = grownTable(next.groupNames, next.groupCapacity, groups);
    next.groupFlags = grownTable(next.groupFlags, next.groupCapacity, groups);
    next.groupColour = grownTable(next.groupColour, next.groupCapacity, groups);
    next.groupMaterial = grownTable(next.groupMaterial, next.groupCapacity, groups);
    next.groupMeshColour = grownTable(next.groupMeshColour, next.groupCapacity, groups);
    next.groupLineWidth = grownTable(next.groupLineWidth, next.groupCapacity, groups);
    next.groupLevel = grownTable(next.groupLevel, next.groupCapacity, groups);
    next.groupCapacity = groups;
    const size_t n = size_t(groups);
    // The contents are copied, so the two sets share no memory and either can be freed alone. The
    // patch table is not copied: its new entries stay null and `out` remains the sole owner of the
    // objects.
    std::memcpy(next.groupNames, out.groupNames, n * sizeof *next.groupNames);
    std::memcpy(next.groupFlags, out.groupFlags, n * sizeof *next.groupFlags);
    std::memcpy(next.groupColour, out.groupColour, n * sizeof *next.groupColour);
    std::memcpy(next.groupMaterial, out.groupMaterial, n * sizeof *next.groupMaterial);
    std::memcpy(next.groupMeshColour, out.groupMeshColour, n * sizeof *next.groupMeshColour);
    std::memcpy(next.groupLineWidth, out.groupLineWidth, n * sizeof *next.groupLineWidth);
    std::memcpy(next.groupLevel, out.groupLevel, n * sizeof *next.groupLevel);
    next.groupCount = out.groupCount;
    next.loadGroup = out.loadGroup;
    next.sceneBox = out.sceneBox;
    next.sceneBoxHasPoint = out.sceneBoxHasPoint;
    next.useDisplayList = out.useDisplayList;
    next.normalsFlipped = out.normalsFlipped;
    installTables(next);
}

// Harmless on an emptied set: the capacity is 0 and free accepts null. Given the store's own
// tables, it leaves the globals dangling until others are installed.
void freeSceneTables(SceneTables& t)
{
    // Every entry: a load that ended in a fatal error leaves entries filled above the count.
    for (int i = 1; i < t.patchCapacity; ++i)
        delete t.patches[i].object;
    for (void* table : {static_cast<void*>(t.patches), static_cast<void*>(t.groupNames),
                        static_cast<void*>(t.groupFlags), static_cast<void*>(t.groupColour),
                        static_cast<void*>(t.groupMaterial), static_cast<void*>(t.groupMeshColour),
                        static_cast<void*>(t.groupLineWidth), static_cast<void*>(t.groupLevel)})
        std::free(table);
    t = SceneTables{};
}

// `in` must have been filled by moveSceneTablesOut; an empty set would leave the store with null
// tables. The current set is freed before installing, as its pointers are lost afterwards.
void moveSceneTablesIn(SceneTables& in)
{
    SceneTables current = currentTables();
    freeSceneTables(current);
    installTables(in);
    in = SceneTables{};
}
