#include "render/Renderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/ContinuityDrawing.h"
#include "analysis/PointMarker.h"
#include "analysis/SectionDrawing.h"
#include "analysis/Isophotes.h"
#include "analysis/SurfaceAnalysis.h"
#include "base/RangeThreads.h"
#include "interrogation/ColourBands.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Legend.h"
#include "interrogation/Stripes.h"
#include "objects/LevelOfDetail.h"
#include "objects/Object.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/SampleDrawing.h"
#include "render/EnvironmentTexture.h"
#include "render/Materials.h"
#include "render/Navigation.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"

unsigned sceneList = 0;
int backgroundColour = 0;
int backgroundStyle = WhiteBackground;
float needleScale = 1.0f;
double lineSpacing = 1.0;
double stripeScale = 1.0;
int stripeTextureReady = 0;
bool legendShown = false;
long frameCount = 0;
long patchRecordings = 0;

void setupLights()
{
    const float white[4] = {1, 1, 1, 1};
    // Directional lights (w = 0), given under the identity modelview, so they stay
    // fixed relative to the viewer. Only light 2 shines, from straight above.
    const float position2[4] = {0, 30, 0, 0};
    const float ambient2[4] = {0.8f, 0.8f, 0.8f, 1};
    glLightfv(GL_LIGHT2, GL_POSITION, position2);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT2, GL_SPECULAR, white);
    glLightfv(GL_LIGHT2, GL_AMBIENT, ambient2);
    glEnable(GL_LIGHT2);

    const float position0[4] = {3, 1, 1, 0};
    const float ambient0[4] = {0.2f, 0.2f, 0.2f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient0);
    glDisable(GL_LIGHT0);

    const float position1[4] = {-1, -3, -1, 0};
    glLightfv(GL_LIGHT1, GL_POSITION, position1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT1, GL_SPECULAR, white);
    glDisable(GL_LIGHT1);

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    // Blending itself stays off until a transparent surface is drawn.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void forgetPatchRecordings();

void initRendering()
{
    // A new context holds none of the recordings of an earlier one.
    forgetPatchRecordings();
    setupLights();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void setViewport(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    glViewport(0, 0, width, height);
    setProjection();
}

void setProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window of height 0 shows nothing; its aspect is taken as that of a
    // one-pixel-high window so the matrix stays finite until it grows back.
    int height = windowHeight > 0 ? windowHeight : 1;
    float aspect = float(double(windowWidth) / double(height));
    glOrtho(panX - viewSize * aspect, panX + viewSize * aspect, panY - viewSize, panY + viewSize, 3 * depthNear,
            3 * depthFar);
}

// The level of detail of this frame: the scale, and in a drag that paints
// slowly as many more halvings of the detail as its last frame asks for. The
// recorded drawing is rebuilt when it holds other strides than the frame
// wants, except in a drag that is already coarsened: its detail waits for the
// release.
double lastReplaySeconds = 0;
double secondsPerTriangle = 0;
bool frameTimesFixed = false;
constexpr size_t CoarseningWorthTriangles = 100000;
static size_t listTriangles = 0;      // patch triangles in the recorded list
static size_t listMeshTriangles = 0;  // of them, those of meshes
static size_t frameTriangles = 0;     // patch triangles of the last frame
static bool dragDrawn = false;        // a frame of the current drag has been drawn
static bool replayMeasured = false;   // secondsPerTriangle is that of a replay
static double recordingSeconds = 0;   // of the patches' recordings in the last rebuild

static bool dragging() { return rotating || zoomStarted || panStarted; }

int recordedPatchesAtMost = 10000;
static bool listsUsed() { return useDisplayList && patchCount <= recordedPatchesAtMost; }
// A frame drawn without the lists: of such a scene, and of a coarsened drag,
// whose strides are not kept (the release brings back those recorded).
static bool drawnDirectly() { return !listsUsed() || dragCoarsening > 0; }
// A scene drawn directly draws the random materials of its last rebuild again
// at every frame.
static unsigned randomMaterialSeed = 1;

// The rebuild to come changes only strides: what the patches show is as it
// was, so their recordings of other strides stay good.
static bool onlyStridesChanged = false;
static void stridesNeedRebuild()
{
    if (!sceneDirty)
        onlyStridesChanged = true;
    sceneDirty = 1;
}

// Each patch's stride for this view, chosen on the load's threads when the
// view changed (the projected cells of thousands of patches take long on one):
// each patch's choice is its own, the same on any thread.
static int stridesChosenView = -1;
static void chooseStridesAtOnce()
{
    if (stridesChosenView == detailView || patchCount < 256)
        return;
    stridesChosenView = detailView;
    const int parts = std::min(patchCount, 256);
    runParts(parts, evaluationThreads(), [parts](int part) {
        size_t first, end;
        rangeOf(size_t(patchCount), parts, part, first, end);
        for (size_t i = first + 1; i <= end; ++i)
            if (patches[i].kind != 1)
                static_cast<Bezier*>(patches[i].object)->drawStride();
    });
}

static bool stridesChanged()
{
    chooseStridesAtOnce();
    for (int i = 1; i <= patchCount; ++i) {
        if (patches[i].kind == 1) {
            auto* m = static_cast<PolygonMesh*>(patches[i].object);
            if (m->detailChanged())
                return true;
            continue;
        }
        auto* b = static_cast<Bezier*>(patches[i].object);
        if (b->drawnStride != 0 && b->drawStride() != b->drawnStride)
            return true;
    }
    return false;
}

static void chooseDetail()
{
    pixelsPerUnit = framePixelsPerUnit(zoomFactor, windowHeight, viewSize);
    // The screen's axes under this frame's orientation (the modelview holds
    // only that here) and zoom, in pixels.
    double modelview[16];
    glMatrixMode(GL_MODELVIEW);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    setScreenAxes(modelview, pixelsPerUnit);
    if (dragging()) {
        // A scene of many triangles may be slower to draw than to look at: its
        // drag starts at the coarseness its still picture's frame time asks
        // for, rather than replaying that picture once to find out.
        if (!dragDrawn && dragCoarsening == 0 && listTriangles > CoarseningWorthTriangles) {
            const int halvings = dragHalvings(double(listTriangles) * secondsPerTriangle, SlowDragFrameSeconds);
            if (halvings > 0) {
                dragCoarsening = halvings;
                lastReplaySeconds = 0;
                stridesNeedRebuild();
            }
        }
        dragDrawn = true;
        // A drag keeps the strides it has, coarser ones only where its frames
        // are slow, in one step; the still picture after the release is chosen
        // afresh.
        const int halvings = dragHalvings(lastReplaySeconds, SlowDragFrameSeconds);
        if (halvings > 0 && frameTriangles > CoarseningWorthTriangles && dragCoarsening < MaxStrideLevels) {
            // Only where the patches' triangles make the frame slow: fewer are
            // cheap, and a frame can be slow for other reasons (a busy machine).
            dragCoarsening = std::min(dragCoarsening + halvings, MaxStrideLevels);
            lastReplaySeconds = 0;
            stridesNeedRebuild();
        }
        return;
    }
    dragDrawn = false;
    // The coarsened drag was drawn directly: the still picture's list is made
    // again from the patches' recordings.
    if (dragCoarsening > 0 && listsUsed())
        stridesNeedRebuild();
    dragCoarsening = 0;
    if (!sceneDirty && stridesChanged())
        stridesNeedRebuild();
}

bool stillPictureStale()
{
    pixelsPerUnit = framePixelsPerUnit(zoomFactor, windowHeight, viewSize);
    return !dragging() && (dragCoarsening > 0 || stridesChanged());
}

void setBackground(int style)
{
    backgroundStyle = style >= 0 && style < BackgroundStyleCount ? style : WhiteBackground;
    // White and black are entries 0 and 1 of the table; the gradient's greys take
    // the dark texts of a light background.
    backgroundColour = backgroundStyle == BlackBackground ? 1 : 0;
}

// The gradient over the whole view, behind everything: no depth is written.
static void drawBackgroundGradient()
{
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    beginDeviceDrawing();
    glBegin(GL_QUADS);
    glColor3f(GradientBottom, GradientBottom, GradientBottom);
    glVertex2d(-1, -1);
    glVertex2d(1, -1);
    glColor3f(GradientTop, GradientTop, GradientTop);
    glVertex2d(1, 1);
    glVertex2d(-1, 1);
    glEnd();
    endDeviceDrawing();
    glPopAttrib();
}

void drawFrame()
{
    ++frameCount;
    const auto start = std::chrono::steady_clock::now();
    const float* bg = backgroundColours[backgroundColour].rgb;
    glClearColor(bg[0], bg[1], bg[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (backgroundStyle == GradientBackground)
        drawBackgroundGradient();
    if (rotating && rotationAngle != 0) {
        turnView(float(1.5 * rotationAngle), float(rotationAxis[0]), float(rotationAxis[1]), float(rotationAxis[2]));
        // A step belongs to the move that made it: frames drawn for anything else
        // while the button is held (zoom moves, exposures) must not turn again.
        rotationAngle = 0;
    }
    chooseDetail();
    // A frame drawn directly costs what the next one will, as a replay does.
    const bool replay = !sceneDirty || drawnDirectly();
    drawScene();
    // The frame's cost includes the rasterization, which the swap would wait for.
    glFinish();
    if (frameTimesFixed)
        return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (replay)
        lastReplaySeconds = seconds;
    // A frame of few triangles costs mostly what does not scale with them. A
    // rebuild also merges and records (the patches' recording, which no later
    // frame repeats, is left out), so its time per triangle only stands in
    // until a replay is measured.
    if (frameTriangles > CoarseningWorthTriangles && (replay || !replayMeasured))
        secondsPerTriangle = std::max(0.0, seconds - (replay ? 0.0 : recordingSeconds)) / double(frameTriangles);
    replayMeasured = replayMeasured || (replay && frameTriangles > CoarseningWorthTriangles);
}

void turnView(float degrees, float axisX, float axisY, float axisZ)
{
    // R * M: the turn is about an axis in eye coordinates, through the scene centre.
    double m[16];
    glMatrixMode(GL_MODELVIEW);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glLoadIdentity();
    glRotatef(degrees, axisX, axisY, axisZ);
    glMultMatrixd(m);
}

namespace {

// The state every patch starts from, whatever the patch or the frame before it
// left: opaque, depth-tested, depth-writing and lit. A transparent surface departs
// from it only while it is drawn. With the boundary curves of View > Boundary
// Continuity or sections shown, every filled drawing steps back behind them, as
// a surface does behind its own net (the offset follows the surface's slope on
// screen).
void startPatchState()
{
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
    if (continuityShown || sectionsShown()) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 1);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

// What a patch of group g shows; the three modes exclude one another.
struct PatchShows {
    bool curva, needles, highlight, refline, surface, net;
    bool analysis;  // the surface analysis, where the surface is shown
};

PatchShows patchShows(const PatchEntry& entry)
{
    const int g = entry.group;
    const bool mesh = entry.kind == 1;
    PatchShows s;
    s.curva = testGroupFlag(g, ShowCurva);
    s.needles = testGroupFlag(g, ShowCurvaNeedle);
    s.highlight = testGroupFlag(g, ShowHighlight);
    // Highlight lines win when both bits are set.
    s.refline = !s.highlight && testGroupFlag(g, ShowRefline);
    s.surface = testGroupFlag(g, mesh ? ShowPolyPatch : ShowPatch) && !s.curva && !s.highlight &&
                !testGroupFlag(g, ShowRefline);
    // The draft and band colours take the shaded surface's place; the
    // isophotes and the minimum radius go over it.
    s.analysis = s.surface && surfaceAnalysis != NoSurfaceAnalysis;
    if (s.analysis && analysisReplacesSurface())
        s.surface = false;
    s.net = testGroupFlag(g, mesh ? ShowPolyMesh : ShowMesh);
    return s;
}

void drawStripes(const PatchEntry& entry, int mode)
{
    if (!stripeTextureReady) {
        const unsigned char stripe[3] = {0, 128, 0};
        const unsigned char base[3] = {255, 255, 255};
        makeStripeTexture(stripe, base);
        stripeTextureReady = 1;
    }
    // The light line is fixed in eye space; the lines need it in object space,
    // under the matrix of this frame (orientation, zoom and centring).
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    Vec4 lightPoint{0, 0, 40 * stripeScale, 1};
    Vec4 lightDirection{0, 1, 0, 0};
    toObjectSpace(modelview, &lightPoint);
    toObjectSpace(modelview, &lightDirection);
    const float* colour = groupColour[entry.group];
    applyColourMaterial(colour[0], colour[1], colour[2]);
    beginStripeRun();
    entry.object->drawLines(&lightPoint, &lightDirection, lineSpacing, mode);
    endStripeRun();
}

// Everything of one patch that does not depend on the view: recorded in the list.
void drawRecordedPart(const PatchEntry& entry)
{
    Object* o = entry.object;
    const int g = entry.group;
    const PatchShows shows = patchShows(entry);
    startPatchState();
    if (shows.curva)
        o->drawCurvature(curvatureKind);
    // The needles are coloured and scaled by the ramp: the legend goes with them too.
    if (shows.curva || shows.needles)
        legendShown = true;
    if (shows.net) {
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
        glDisable(GL_LIGHTING);
        glLineWidth(float(groupLineWidth[g]));
        glDisable(GL_LINE_SMOOTH);
        glColor3fv(lineColours[groupMeshColour[g]].rgb);
        o->drawMesh();
        glPopAttrib();
    }
    if (shows.analysis && analysisReplacesSurface()) {
        drawSurfaceAnalysis(o);
        if (surfaceAnalysis == BandAnalysis)
            legendShown = true;
    }
    if (shows.surface) {
        if (shows.net) {
            // The surface lies behind its own net.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1, 1);
        }
        if (shows.analysis && surfaceAnalysis == IsophoteAnalysis) {
            // And behind the isophotes, which are cut from chords of it that
            // lines and triangles rasterise a little apart.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(2, 4);
        }
        const int m = groupMaterial[g];
        if (m == TransparentMaterial) {
            // Blended over whatever is already drawn, and hiding nothing: only for
            // this surface, the patch's needles and lines are opaque again.
            glEnable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            applyMaterial(0);
        } else if (m == RandomMaterial) {
            applyMaterial(std::rand() % 10);
        } else {
            applyColourMaterial(groupColour[g][0], groupColour[g][1], groupColour[g][2]);
        }
        o->drawSurface(testGroupFlag(g, SmoothShading));
        startPatchState();
        if (shows.analysis && surfaceAnalysis == MinimumRadiusAnalysis)
            drawSurfaceAnalysis(o);
    }
    if (shows.needles)
        o->drawNeedles(curvatureKind, needleScale);
    if (shows.highlight)
        drawStripes(entry, 0);
}

// A patch that shows its shaded surface alone, in its group's colour: drawn
// directly, it joins the batch of the patches of its group before it.
bool batchable(const PatchEntry& entry)
{
    if (entry.kind == 1)
        return false;
    const PatchShows s = patchShows(entry);
    const int m = groupMaterial[entry.group];
    return s.surface && !s.curva && !s.needles && !s.highlight && !s.refline && !s.net && !s.analysis &&
           m != TransparentMaterial && m != RandomMaterial;
}

// Large enough that the calls cost little beside the triangles, small enough to
// stay in the caches.
constexpr size_t BatchVertices = 1 << 16;
SurfaceBatch surfaceBatch;
int batchGroup = -1;  // the group of the patches in it

// Draws the batch as drawRecordedPart draws each of its patches.
void drawBatch()
{
    if (surfaceBatch.indices.empty())
        return;
    const int g = batchGroup;
    startPatchState();
    applyColourMaterial(groupColour[g][0], groupColour[g][1], groupColour[g][2]);
    glPushAttrib(GL_LIGHTING_BIT);
    if (!testGroupFlag(g, SmoothShading))
        glShadeModel(GL_FLAT);
    drawSurfaceBatch(surfaceBatch);
    glPopAttrib();
    startPatchState();
}

// Draws patch i, a part of the scene drawn directly.
void drawDirectly(int i)
{
    const PatchEntry& entry = patches[size_t(i)];
    if (batchable(entry)) {
        if (entry.group != batchGroup) {
            drawBatch();
            batchGroup = entry.group;
        }
        if (static_cast<Bezier*>(entry.object)->addSurface(surfaceBatch)) {
            if (surfaceBatch.vertices() >= BatchVertices)
                drawBatch();
            return;
        }
    }
    drawBatch();
    drawRecordedPart(entry);
}

// The part that depends on the eye, drawn anew every frame: the reflection lines.
void drawViewPart(const PatchEntry& entry)
{
    const PatchShows shows = patchShows(entry);
    if (shows.analysis && surfaceAnalysis == IsophoteAnalysis) {
        startPatchState();
        double modelview[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        drawIsophoteLines(entry.object, modelview);
    }
    if (!shows.refline)
        return;
    startPatchState();
    drawStripes(entry, 1);
}

// Each Bezier patch's recorded part, one display list for each stride it was
// drawn at since what the patches show last changed: the drag's coarse
// strides and the still picture's stand side by side, so that the still
// picture after a drag replays what it had, and a change of strides records
// only the patches whose stride changed. The scene's list calls them.
struct PatchRecording {
    const Object* object = nullptr;
    unsigned lists[MaxStrideLevels] = {};  // by stride exponent; 0: none yet
    size_t triangles[MaxStrideLevels] = {};
    bool legend[MaxStrideLevels] = {};  // the drawing asks for the legend
};
std::vector<PatchRecording> recordings;  // by patch index

void deleteRecording(PatchRecording& r)
{
    for (unsigned& list : r.lists)
        if (list != 0) {
            glDeleteLists(list, 1);
            list = 0;
        }
    r.object = nullptr;
}

void deletePatchRecordings()
{
    for (PatchRecording& r : recordings)
        deleteRecording(r);
}

// Whether a patch's recorded part may be kept for later frames: not when it
// holds what was drawn for one frame's eye (highlight lines) or chance (the
// random material), nor a mesh, whose detail follows the view in its own way.
bool recordable(const PatchEntry& entry)
{
    return entry.kind != 1 && !patchShows(entry).highlight && groupMaterial[entry.group] != RandomMaterial;
}

int exponentOf(int stride)
{
    int j = 0;
    while ((1 << (j + 1)) <= stride && j + 1 < MaxStrideLevels)
        ++j;
    return j;
}

// Records what patch i lacks for this frame's stride (outside the scene's list:
// lists are not recorded inside one another).
void recordPatch(int i)
{
    const PatchEntry& entry = patches[size_t(i)];
    PatchRecording& r = recordings[size_t(i)];
    if (r.object != entry.object) {
        deleteRecording(r);
        r.object = entry.object;
    }
    auto* b = static_cast<Bezier*>(entry.object);
    const int j = exponentOf(b->drawStride());
    if (r.lists[j] != 0)
        return;
    const size_t before = gridTrianglesDrawn;
    const bool legendBefore = legendShown;
    legendShown = false;
    ++patchRecordings;
    r.lists[j] = glGenLists(1);
    glNewList(r.lists[j], GL_COMPILE);
    drawRecordedPart(entry);
    glEndList();
    r.triangles[j] = gridTrianglesDrawn - before;
    r.legend[j] = legendShown;
    gridTrianglesDrawn = before;
    legendShown = legendBefore;
}

// Calls patch i's recording of this frame's stride, counting its triangles.
void replayPatch(int i)
{
    const PatchEntry& entry = patches[size_t(i)];
    const PatchRecording& r = recordings[size_t(i)];
    auto* b = static_cast<Bezier*>(entry.object);
    const int stride = b->drawStride();
    const int j = exponentOf(stride);
    glCallList(r.lists[j]);
    gridTrianglesDrawn += r.triangles[j];
    b->drawnStride = stride;
    legendShown = legendShown || r.legend[j];
}

}  // namespace

static void forgetPatchRecordings() { recordings.clear(); }

void deleteRecordedDrawing()
{
    deletePatchRecordings();
    recordings.clear();
    if (sceneList != 0)
        glDeleteLists(sceneList, 1);
    sceneList = 0;
    sceneDirty = 1;
}

void drawScene()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The zoom lies outside the list, so zooming never rebuilds it.
    glScalef(zoomFactor, zoomFactor, zoomFactor);
    glTranslatef(-sceneCentre[0], -sceneCentre[1], -sceneCentre[2]);
    gridTrianglesDrawn = 0;
    meshTrianglesDrawn = 0;
    const bool lists = !drawnDirectly();
    const bool replay = !sceneDirty && lists;
    if (replay) {
        glCallList(sceneList);
    } else {
        legendShown = false;
        // A coarsened drag's frames after its first are drawn with nothing
        // changed: the recordings stay for the release.
        if ((sceneDirty && !onlyStridesChanged) || !listsUsed()) {
            deletePatchRecordings();
            if (sceneList != 0)
                glDeleteLists(sceneList, 1);
            sceneList = 0;
        }
        // The patches may be new ones; those of a scene drawn directly, which
        // is drawn anew at each frame, keep their strides for a view.
        if (!onlyStridesChanged && (lists || sceneDirty))
            stridesChosenView = -1;
        onlyStridesChanged = false;
        chooseStridesAtOnce();
        if (!lists) {
            if (sceneDirty)
                randomMaterialSeed = unsigned(std::rand());
            std::srand(randomMaterialSeed);
        }
        if (lists) {
            recordings.resize(size_t(patchCount) + 1);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 1; i <= patchCount; ++i)
                if (patchShown(i) && recordable(patches[i]))
                    recordPatch(i);
            recordingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (sceneList != 0)
                glDeleteLists(sceneList, 1);
            sceneList = glGenLists(1);
            glNewList(sceneList, GL_COMPILE_AND_EXECUTE);
        }
        for (int i = 1; i <= patchCount; ++i) {
            if (!patchShown(i))
                continue;
            if (lists && recordable(patches[i]))
                replayPatch(i);
            else if (lists)
                drawRecordedPart(patches[i]);
            else
                drawDirectly(i);
        }
        drawBatch();
        // The boundary curves lie on the surfaces, which stepped back behind them.
        if (continuityShown)
            drawContinuity();
        if (lists)
            glEndList();
        sceneDirty = 0;
        listTriangles = gridTrianglesDrawn;
        listMeshTriangles = meshTrianglesDrawn;
    }
    // Reflection lines follow the eye: a replayed list would keep those of the
    // frame that built it, so they are computed under this frame's matrix.
    for (int i = 1; i <= patchCount; ++i)
        if (patchShown(i))
            drawViewPart(patches[i]);
    // Sections move without a rebuild: drawn every frame, over the surfaces.
    drawSections();
    startPatchState();
    glDisable(GL_POLYGON_OFFSET_FILL);
    const bool analysisKey = surfaceAnalysis != NoSurfaceAnalysis && surfaceAnalysis != BandAnalysis;
    if (legendShown || continuityShown || analysisKey) {
        // Last and outside the list: no surface hides them, and their layout
        // follows the size of the view.
        glClear(GL_DEPTH_BUFFER_BIT);
        if (legendShown)
            drawCurvatureLegend(legendTextColour());
        if (continuityShown)
            drawContinuityKey(legendTextColour());
        if (analysisKey)
            drawSurfaceAnalysisKey(legendTextColour());
    }
    // A reading changes no recorded drawing.
    drawPointMarker(pointReading, legendTextColour());
    drawPointMarker(secondReading, legendTextColour());
    glPopMatrix();
    frameTriangles = (replay ? listTriangles : 0) + gridTrianglesDrawn;
}

double stripeScaleOf(double size)
{
    if (!(size > 0) || !std::isfinite(size))
        return 1.0;
    // Within the range of the spacing's halvings and doublings.
    const int exponent = std::clamp(int(std::lround(std::log2(size))), -24, 24);
    return std::ldexp(1.0, exponent);
}

void resetDisplayState()
{
    resetGroupDisplayState();
    needleScale = 1.0f;
    stripeScale = stripeScaleOf(sceneSize());
    lineSpacing = stripeScale;
    curvatureKind = GaussCurvature;
    resetContinuity();
    clearSurfaceAnalysis();
    isophoteStep = DefaultIsophoteStep;
    pointReading = PointReading{};
    secondReading = PointReading{};
    stripeTextureReady = 0;
    sceneDirty = 1;
    // Texture name 0 is a success too, and a rejected file also gives 0: only a
    // missing file is tried again at the next load.
    if (!environmentTextureLoaded && loadBmpTexture("room.bmp") >= 0)
        environmentTextureLoaded = 1;
}
