#pragma once

class Object;

// The one scene of the program: tables that grow with the model, never
// shrink, and start with InitialTableSize entries each. Memory limits a scene
// (the memory estimate decides how much of it is evaluated), no count does.
constexpr int InitialTableSize = 6500;
constexpr int GroupNameSize = 260;
constexpr int MaxGroupNameLength = 255;

struct PatchEntry {
    int kind;        // 1 mesh, 3/9 triangular, 4/5/8/10 tensor-product
    Object* object;  // owned by the entry
    int group;       // 0 .. groupCount
};

// Display bits of groupFlags.
enum DisplayBit {
    ShowMesh = 0x1,
    ShowPatch = 0x2,
    ShowPolyMesh = 0x4,
    ShowPolyPatch = 0x8,
    ShowCurva = 0x10,
    ShowCurvaNeedle = 0x20,
    ShowHighlight = 0x40,
    ShowRefline = 0x80,
    SmoothShading = 0x200,
};
constexpr int DefaultGroupFlags = ShowPatch | ShowPolyPatch | SmoothShading;  // 0x20A

// Entries 0 .. patchCapacity - 1 exist; a scene uses 1 .. patchCount (entry 0
// is never used). The table moves when it grows: hold indices, not pointers,
// across a load.
extern PatchEntry* patches;
extern int patchCapacity;
extern int patchCount;

// The group tables, entries 0 .. groupCapacity - 1 each (entry 0 the unnamed
// group); they move when they grow, as the patch table.
extern char (*groupNames)[GroupNameSize];
extern int* groupFlags;           // display bits
extern float (*groupColour)[3];   // colour material unless groupMaterial is 10 or 11
extern int* groupMaterial;        // 10 random, 11 transparent, else groupColour
extern int* groupMeshColour;      // index into lineColours
extern int* groupLineWidth;       // net and edge width in pixels
extern int* groupLevel;           // subdivision level for evaluate
// Set from the window's Parts list and cleared by every load: a hidden group is
// neither drawn nor read, and takes no part in the colour range; a flipped
// group has had its normals turned by flipGroupNormals.
extern int* groupHidden;
extern int* groupFlipped;
extern int groupCapacity;
extern int groupCount;            // named groups 1 .. groupCount

// Makes entries up to `last` exist (new ones zero), growing the table by at
// least half; ends the program as out of memory when it cannot.
void reservePatches(int last);
void reserveGroups(int last);

extern int selectedGroup;  // the group the display commands act on; always 0
extern int loadGroup;      // group of the next patch the loader reads

struct SceneBox {
    float xMin, xMax, yMin, yMax, zMin, zMax;
};
extern SceneBox sceneBox;
// The scene's size: the largest extent of sceneBox (0 when it is empty or not finite).
double sceneSize();

// 1 when the scene came from a CAD or mesh file: its groups take distinct
// palette colours and plain materials (group numbers 10 and 11 select random
// and transparent materials in scene files only). Set by every load.
extern int sceneImported;
extern int useDisplayList;  // 1: record the scene in one display list
extern int normalsFlipped;  // toggled by flipAllNormals
extern int sceneDirty;      // 1: the display list must be rebuilt

// Group 0 stands for every group 0 .. groupCount whenever named groups exist.
bool testGroupFlag(int group, int bit);
void toggleGroupFlag(int group, int bit);  // also sets sceneDirty
void clearGroupFlag(int group, int bit);
void extendSceneBox(const PatchEntry& entry, bool first);
// sceneBox as the box of what is drawn after evaluation: the samples of the
// patches (of a trimmed one, the vertices of its triangles) and the meshes'
// vertices, so that a view frames the surface, not its control nets.
void boxDrawnSurface();
// The same box of the shown patches alone (patchShown); false when none is.
bool shownDrawnBox(SceneBox* box);
// The patch is drawn and read: it can be shown and its group is not hidden.
bool patchShown(int entry);
// Some group is hidden or flipped on its own: the colour range is then taken
// from the samples the view shows rather than from the range tracked at the load.
bool groupsDiffer();

// The group-table part of the post-load reset: flags, materials, mesh colour
// and width for all groups, selectedGroup 0, sceneDirty 1.
void resetGroupDisplayState();
// Releases and deletes the objects of the current scene (before the next load).
void releaseScene();

// The store's tables and scene-wide values, moved out whole: a load that may
// fail holds the scene shown in one until it has succeeded.
struct SceneTables {
    PatchEntry* patches = nullptr;
    int patchCapacity = 0, patchCount = 0;
    char (*groupNames)[GroupNameSize] = nullptr;
    int *groupFlags = nullptr, *groupMaterial = nullptr, *groupMeshColour = nullptr, *groupLineWidth = nullptr,
        *groupLevel = nullptr;
    float (*groupColour)[3] = nullptr;
    int groupCapacity = 0, groupCount = 0;
    int loadGroup = 0;
    SceneBox sceneBox = {0, 0, 0, 0, 0, 0};
    bool sceneBoxHasPoint = false;
    int useDisplayList = 1, normalsFlipped = 0;
};
// Moves the store's tables and values into `out` and starts new ones: no
// objects, every other entry and value as it was (what a load that releases the
// scene first starts from).
void moveSceneTablesOut(SceneTables& out);
// Deletes the store's objects, frees its tables and takes those of `in`
// (emptied).
void moveSceneTablesIn(SceneTables& in);
// Deletes the objects of `tables` and frees them (emptied).
void freeSceneTables(SceneTables& tables);
// The store as at program start: no objects, no groups, every table zero, the
// scene-wide flags at their start values. For fuzzing and tests, which load
// many scenes in one process.
void resetSceneStore();
