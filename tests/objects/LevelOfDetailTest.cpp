#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/OXGLWidget.h"
#include "objects/LevelOfDetail.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/SampleDrawing.h"
#include "objects/TriBezier.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/GridMesh.h"
#include "tests/support/WindowFixture.h"

namespace {

// Presses at `at` once the window has settled and returns the frame count
// before the press. A busy server's late exposure may draw a frame of its own
// in between: the press is then tried again, up to three times (a press that
// draws two frames fails every time).
long pressDrawingOneFrame(WindowFixture& w, Mouse& mouse, QPoint at)
{
    long frames = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        w.settle();  // before the count
        frames = frameCount;
        mouse.press(at);
        if (frameCount == frames + 1)
            break;
        mouse.release(at);
        w.wait();
    }
    return frames;
}

// Cells of at most sqrt 2 pixels: two such legs make a triangle of one pixel.
TEST(LevelOfDetail, CoarsestStrideOfCellsUpToAPixel)
{
    const float edges[4] = {0.5f, 1.0f, 2.0f, 4.0f};  // strides 1, 2, 4, 8
    const struct {
        double pixels;
        int coarsening, exponent;
    } table[] = {
        {0.2, 0, 3},  // even stride 8 spans 0.8 pixels
        {0.35, 0, 3}, // 1.4 pixels
        {0.36, 0, 2}, {0.7, 0, 2}, {0.71, 0, 1}, {1.4, 0, 1}, {1.5, 0, 0}, {100, 0, 0},
        {0, 0, 0},    // no scale known: full detail
        {0.71, 1, 2}, {0.71, 5, 3},  // a slow drag coarsens, up to the coarsest grid
    };
    for (const auto& row : table)
        EXPECT_EQ(strideExponent(edges, 3, row.pixels, row.coarsening), row.exponent)
            << row.pixels << " pixels per unit, coarsening " << row.coarsening;
    EXPECT_DOUBLE_EQ(framePixelsPerUnit(2.0, 700, 3.5), 200.0);
    EXPECT_EQ(framePixelsPerUnit(1.0, 0, 3.5), 0.0);
}

// A slow drag frame asks for as many halvings as bring it under the aim, each
// leaving a quarter of the triangles: ceil(log4(frame / aim)).
TEST(LevelOfDetail, HalvingsOfASlowDragFrame)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        double frame, aim;
        int halvings;
    } table[] = {
        {0.0, 0.05, 0}, {0.03, 0.05, 0}, {0.05, 0.05, 0},  // within the aim
        {0.051, 0.05, 1}, {0.2, 0.05, 1},                   // up to 4 x: one quarter is enough
        {0.21, 0.05, 2}, {0.4, 0.05, 2}, {0.8, 0.05, 2},    // up to 16 x
        {0.81, 0.05, 3}, {3.2, 0.05, 3}, {3.3, 0.05, 4},
        {1e30, 0.05, MaxStrideLevels}, {inf, 0.05, MaxStrideLevels},  // no more than the strides have
        {nan, 0.05, 0}, {-1.0, 0.05, 0},                    // not measured
        {0.4, 0.0, 0}, {0.4, nan, 0},                       // no aim
    };
    for (const auto& row : table)
        EXPECT_EQ(dragHalvings(row.frame, row.aim), row.halvings) << row.frame << " s against " << row.aim;
}

// Samples on a plane with known spacing: the longest edge at stride 2^j.
TEST(LevelOfDetail, CellEdgesOfBothGrids)
{
    const int level = 3, N = 8;
    std::vector<SamplePoint> quad;
    for (int s = 0; s <= N; ++s)
        for (int t = 0; t <= N; ++t)  // 0.1 apart along s, 0.3 along t
            quad.push_back(SamplePoint{0.1 * s, 0.3 * t, 5.0});
    float edges[4];
    measureQuadCells(quad.data(), level, edges);
    for (int j = 0; j <= level; ++j)
        EXPECT_NEAR(edges[j], 0.3 * (1 << j), 1e-6) << j;

    // A triangular array of an equilateral-free triangle: the r direction 0.2,
    // the c direction 0.1, so the third edge (r - 1, c + 1) is sqrt(0.05).
    std::vector<SamplePoint> tri(size_t((N + 1) * (N + 2) / 2));
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c + r <= N; ++c)
            tri[size_t(triIndex(r, c, N))] = SamplePoint{0.2 * r, 0.1 * c, 0.0};
    measureTriCells(tri.data(), level, edges);
    for (int j = 0; j <= level; ++j)
        EXPECT_NEAR(edges[j], std::sqrt(0.05) * (1 << j), 1e-6) << j;
}

double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return sum / (double(a.width()) * a.height());
}

// At level 8 the hull's cells are under half a pixel: drawn at a stride, whose
// cells are still at most a pixel, the picture is that of every sample. Zoomed
// in, the stride becomes finer again.
TEST(LevelOfDetail, StillPictureAsOfEverySample)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_hull_flaw.ox", "-subst", "8"});
    const QImage strided = w.grab().convertToFormat(QImage::Format_RGB32);
    auto strides = [] {
        std::vector<int> s;
        for (int i = 1; i <= patchCount; ++i) {
            auto* b = static_cast<Bezier*>(patches[i].object);
            s.push_back(b->drawnStride);
            // Never coarser than a pixel, unless every sample is drawn: the
            // cells' edges as this orientation shows them (the view looks
            // along z with the scene unturned).
            const int k = b->drawnStride, N = b->resolution;
            double longest = 0;
            for (int s = 0; k > 1 && s <= N; s += k)
                for (int t = 0; t <= N; t += k) {
                    const Vec4 p = asPoint(b->samplePoints[s * (N + 1) + t]);
                    if (s + k <= N)
                        longest = std::max(longest, std::hypot(b->samplePoints[(s + k) * (N + 1) + t].x - p.x,
                                                               b->samplePoints[(s + k) * (N + 1) + t].y - p.y));
                    if (t + k <= N)
                        longest = std::max(longest, std::hypot(b->samplePoints[s * (N + 1) + t + k].x - p.x,
                                                               b->samplePoints[s * (N + 1) + t + k].y - p.y));
                }
            EXPECT_LE(longest * pixelsPerUnit, std::sqrt(2.0)) << "patch " << i;
        }
        return s;
    };
    const std::vector<int> atRest = strides();
    EXPECT_GE(*std::min_element(atRest.begin(), atRest.end()), 2);

    levelOfDetail = false;
    sceneDirty = 1;
    const QImage full = w.grab().convertToFormat(QImage::Format_RGB32);
    for (int s : strides())
        EXPECT_EQ(s, 1);
    EXPECT_LT(meanDifference(strided, full), 0.3);

    levelOfDetail = true;
    zoomFactor = 4;
    w.grab();
    const std::vector<int> zoomed = strides();
    for (size_t i = 0; i < zoomed.size(); ++i)
        EXPECT_LT(zoomed[i], atRest[i]) << "patch " << i + 1;
}

// A steep graph over a dense grid, z = 2 x y over [0, 4]^2 (a 16 high saddle
// sheet), 301 x 301 vertices, two triangles per cell.
std::string steepMesh()
{
    return gridMeshScene(301, 4, [](double x, double y) { return 2 * x * y; });
}

// Mean difference over the pixels where either picture shows something, and
// how many of them there are.
std::pair<double, size_t> coveredDifference(const QImage& a, const QImage& b, QRgb background)
{
    double sum = 0;
    size_t covered = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == background && q == background)
                continue;
            ++covered;
            sum += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return {covered ? sum / double(covered) : 0.0, covered};
}

// Zoomed out to a quarter, its vertices lie about a third of a pixel apart on
// screen seen from above, but more than a pixel apart in space (the slope):
// merged per cell as the screen shows them, far fewer triangles are drawn and
// the picture stays that of every vertex, also after turning it in the
// screen's plane, when the cells are chosen again for the new view; no merged vertex lies
// farther from the vertex it stands for than a cell's diagonal, as the screen
// shows it.
TEST(LevelOfDetail, SteepMeshMergedAsTheScreenShowsIt)
{
    WindowFixture w;
    w.openScene(steepMesh());
    zoomFactor = 0.25f;
    auto* mesh = static_cast<PolygonMesh*>(patches[1].object);
    for (const char* view : {"from above", "turned in the screen's plane"}) {
        SCOPED_TRACE(view);
        const QImage merged = w.grab().convertToFormat(QImage::Format_RGB32);
        ASSERT_GE(mesh->drawnDetail, 1);
        EXPECT_EQ(mesh->drawnView, detailView);
        const std::vector<unsigned>& standIn = mesh->detailLevel.vertexOf;
        const std::set<unsigned> kept(standIn.begin(), standIn.end());
        EXPECT_LT(kept.size(), size_t(mesh->vertexCount) / 3);
        double farthest = 0;
        for (size_t v = 0; v < standIn.size(); ++v) {
            const Vec4 &p = mesh->vertices[v].position, &q = mesh->vertices[standIn[v]].position;
            const double d[3] = {p.x - q.x, p.y - q.y, p.z - q.z};
            double u = 0, t = 0;
            for (int c = 0; c < 3; ++c)
                u += screenAxes[0][c] * d[c], t += screenAxes[1][c] * d[c];
            farthest = std::max(farthest, std::hypot(u, t));
        }
        EXPECT_LE(farthest, std::sqrt(2.0) * MeshCellPixels * (1 << (mesh->drawnDetail - 1)) + 1e-9);

        levelOfDetail = false;
        sceneDirty = 1;
        const QImage full = w.grab().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(mesh->drawnDetail, 0);
        const auto difference = coveredDifference(merged, full, full.pixel(0, full.height() - 1));
        EXPECT_GT(difference.second, 2000u);
        EXPECT_LT(difference.first, 3.0) << difference.second;
        levelOfDetail = true;
        sceneDirty = 1;
        turnView(45, 0, 0, 1);
    }
    zoomFactor = 1;
}

// Frame times set by hand for a test, not measured, until it ends; none to
// begin with.
struct FixedFrameTimes {
    FixedFrameTimes() { set(true); }
    ~FixedFrameTimes() { set(false); }
    static void set(bool fixed)
    {
        frameTimesFixed = fixed;
        lastReplaySeconds = 0;
        secondsPerTriangle = 0;
    }
};

// A drag whose frame took eight times the aim draws its next frame at once two
// halvings coarser (a quarter of a quarter of the triangles), and the release
// brings back the still picture of the view, as drawn afresh.
void slowDragCoarsensInOneStep(WindowFixture& w)
{
    const FixedFrameTimes fixed;
    // The detail of each part as drawn: a patch's stride exponent, a mesh's merge level.
    auto drawn = [] {
        std::vector<int> d;
        for (int i = 1; i <= patchCount; ++i)
            if (patches[i].kind == 1)
                d.push_back(static_cast<PolygonMesh*>(patches[i].object)->drawnDetail);
            else
                d.push_back(int(std::log2(static_cast<Bezier*>(patches[i].object)->drawnStride)));
        return d;
    };
    auto coarsest = [](int i) { return patches[i].kind == 1 ? 24 : int(std::log2(static_cast<Bezier*>(patches[i].object)->resolution)); };
    w.grab();
    const std::vector<int> still = drawn();

    Mouse mouse(w);
    const QPoint centre = w.view()->rect().center();
    // The frame times are set, not measured: none slow before the press, the
    // one before the move eight times the aim.
    long frames = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        mouse.press(centre);
        EXPECT_EQ(dragCoarsening, 0);
        lastReplaySeconds = 8 * SlowDragFrameSeconds;
        w.settle();  // before the count
        frames = frameCount;
        mouse.move(centre + QPoint(1, 0));
        if (frameCount == frames + 1)
            break;
        // A busy server's late exposure drew a frame of its own in between: the
        // drag is tried again (a move that draws two frames fails every time).
        mouse.release(centre + QPoint(1, 0));
        w.settle();
        lastReplaySeconds = 0;
    }
    EXPECT_EQ(frameCount, frames + 1);
    EXPECT_EQ(dragCoarsening, std::min(2, MaxStrideLevels));
    const std::vector<int> dragged = drawn();
    for (size_t i = 0; i < still.size(); ++i)
        EXPECT_EQ(dragged[i], std::min(still[i] + dragCoarsening, coarsest(int(i) + 1))) << "part " << i + 1;

    // The still picture after the release replays the patches' drawings of
    // before the drag: none is recorded again.
    const long recorded = patchRecordings;
    mouse.release(centre + QPoint(1, 0));
    w.wait();
    EXPECT_EQ(dragCoarsening, 0);
    const QImage released = w.grabShown().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(patchRecordings, recorded);
    const std::vector<int> afterwards = drawn();
    sceneDirty = 1;  // drawn afresh for this view
    const QImage fresh = w.grab().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn(), afterwards);
    EXPECT_EQ(meanDifference(released, fresh), 0.0);
}

TEST(LevelOfDetail, SlowDragCoarsensPatchesInOneStep)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_hull_flaw.ox", "-subst", "7"});
    slowDragCoarsensInOneStep(w);
}

TEST(LevelOfDetail, SlowDragCoarsensAMeshInOneStep)
{
    WindowFixture w;
    w.openScene(steepMesh());
    slowDragCoarsensInOneStep(w);
}

// A drag of a large mesh or of many patches starts at the coarseness that its
// still picture's time per triangle asks for, here (set, not measured) eight
// times the aim: the press's frame, the drag's first, is already two halvings
// coarser, so no frame replays the still picture. A mesh's merge, derived from
// the still one, is the one the view gives from every vertex; the patches'
// coarser strides are drawn with no recording. The release brings the still
// picture back.
TEST(LevelOfDetail, LargeMeshDragStartsCoarse)
{
    const struct {
        const char* scene;
        bool mesh;
    } table[] = {{"steep mesh", true}, {"hull at level 7", false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.scene);
        const FixedFrameTimes fixed;
        WindowFixture w;
        if (row.mesh)
            w.openScene(steepMesh());
        else
            w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_hull_flaw.ox", "-subst", "7"});
        sceneDirty = 1;  // drawn afresh, to count the recorded triangles
        const QImage still = w.grab().convertToFormat(QImage::Format_RGB32);
        ASSERT_GT(gridTrianglesDrawn, 100000u);
        EXPECT_EQ(meshTrianglesDrawn, row.mesh ? gridTrianglesDrawn : 0);
        std::vector<int> detail;
        for (int i = 1; i <= patchCount; ++i)
            detail.push_back(patches[i].kind == 1 ? static_cast<PolygonMesh*>(patches[i].object)->drawnDetail
                                                  : static_cast<Bezier*>(patches[i].object)->drawnStride);
        secondsPerTriangle = 8 * SlowDragFrameSeconds / double(gridTrianglesDrawn);
        lastReplaySeconds = 0;  // no slow frame measured before

        Mouse mouse(w);
        const QPoint centre = w.view()->rect().center();
        const long frames = pressDrawingOneFrame(w, mouse, centre);
        EXPECT_EQ(frameCount, frames + 1);
        EXPECT_EQ(dragCoarsening, 2);
        const long recorded = patchRecordings;
        if (row.mesh) {
            auto* mesh = static_cast<PolygonMesh*>(patches[1].object);
            EXPECT_EQ(mesh->drawnDetail, detail[0] + 2);
            const std::vector<unsigned> derived = mesh->detailLevel.vertexOf;
            const QImage dragged = w.grabShown().convertToFormat(QImage::Format_RGB32);
            mesh->detailLevel = MeshLevel();
            sceneDirty = 1;
            const QImage direct = w.grab().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(mesh->detailLevel.vertexOf, derived);
            EXPECT_EQ(meanDifference(dragged, direct), 0.0);
            EXPECT_GT(meanDifference(dragged, still), 0.0);
        } else {
            for (int i = 1; i <= patchCount; ++i) {
                auto* b = static_cast<Bezier*>(patches[i].object);
                EXPECT_EQ(b->drawnStride, std::min(4 * detail[size_t(i - 1)], b->resolution)) << i;
            }
            EXPECT_GT(meanDifference(w.grabShown().convertToFormat(QImage::Format_RGB32), still), 0.0);
            // A second frame of the drag, turned a little.
            const long drawn = frameCount;
            mouse.move(centre + QPoint(1, 0));
            w.settle();
            EXPECT_GT(frameCount, drawn);
        }
        mouse.release(centre + QPoint(row.mesh ? 0 : 1, 0));
        w.wait();
        EXPECT_EQ(dragCoarsening, 0);
        const QImage released = w.grabShown().convertToFormat(QImage::Format_RGB32);
        if (row.mesh)
            EXPECT_EQ(meanDifference(released, still), 0.0);
        else  // the still picture's recordings, made before the drag
            EXPECT_EQ(patchRecordings, recorded);
        sceneDirty = 1;  // drawn afresh
        EXPECT_EQ(meanDifference(w.grab().convertToFormat(QImage::Format_RGB32), released), 0.0);
    }
}

// A scene of more patches than are worth recording is drawn directly at every
// frame: its still picture is the recorded one's, and no patch is recorded.
// Its drag starts at the coarseness its still frame's time per triangle asks
// for (set, not measured: eight times the aim, two halvings), as a large
// mesh's does, with no recording; the release brings the still picture back.
TEST(LevelOfDetail, SceneDrawnDirectlyDragsCoarseAtOnce)
{
    const FixedFrameTimes fixed;
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_hull_flaw.ox", "-subst", "7"});
    sceneDirty = 1;
    const QImage recorded = w.grab().convertToFormat(QImage::Format_RGB32);
    struct Limit {
        const int before = recordedPatchesAtMost;
        ~Limit() { recordedPatchesAtMost = before; }
    } limit;
    recordedPatchesAtMost = patchCount - 1;
    const long recordings = patchRecordings;
    sceneDirty = 1;
    const QImage still = w.grab().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(meanDifference(still, recorded), 0.0);
    ASSERT_GT(gridTrianglesDrawn, 100000u);
    auto strides = [] {
        std::vector<int> s;
        for (int i = 1; i <= patchCount; ++i)
            s.push_back(static_cast<Bezier*>(patches[i].object)->drawnStride);
        return s;
    };
    const std::vector<int> stillStrides = strides();
    secondsPerTriangle = 8 * SlowDragFrameSeconds / double(gridTrianglesDrawn);
    lastReplaySeconds = 0;

    Mouse mouse(w);
    const QPoint centre = w.view()->rect().center();
    const long frames = pressDrawingOneFrame(w, mouse, centre);
    EXPECT_EQ(frameCount, frames + 1);
    EXPECT_EQ(dragCoarsening, 2);
    const std::vector<int> dragStrides = strides();
    for (int i = 1; i <= patchCount; ++i)
        EXPECT_EQ(dragStrides[size_t(i - 1)],
                  std::min(4 * stillStrides[size_t(i - 1)], static_cast<Bezier*>(patches[i].object)->resolution))
            << "patch " << i;
    EXPECT_GT(meanDifference(w.grabShown().convertToFormat(QImage::Format_RGB32), still), 0.0);

    mouse.move(centre + QPoint(1, 0));
    w.settle();
    mouse.release(centre + QPoint(1, 0));
    w.wait();
    EXPECT_EQ(dragCoarsening, 0);
    const QImage released = w.grabShown().convertToFormat(QImage::Format_RGB32);
    const std::vector<int> releasedStrides = strides();
    EXPECT_EQ(patchRecordings, recordings);
    // The same view recorded afresh.
    recordedPatchesAtMost = limit.before;
    sceneDirty = 1;
    EXPECT_EQ(meanDifference(w.grab().convertToFormat(QImage::Format_RGB32), released), 0.0);
    EXPECT_EQ(strides(), releasedStrides);
}

}  // namespace
