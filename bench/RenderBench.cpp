// Frame times under the real renderer and whatever OpenGL the display offers
// (Mesa's software renderer under Xvfb), on two large scenes: a polygon mesh of
// about a million triangles, and 2500 bicubic patches at the default level 3
// (160,000 sample quads). Run under xvfb-run.
//
// Per scene: a rebuild frame (the display list compiled and drawn), a replay
// frame (the list called), a frame drawn directly ("NoDisplayList"), and the
// frames of a turning drag (one rotation step each) with the shaded surface,
// with highlight lines (replayed from the list) and with reflection lines (drawn
// anew every frame under the turned matrix); frames of a moving section.
#include <GL/gl.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "analysis/SectionDrawing.h"
#include "app/OXGLWidget.h"
#include "objects/Polygon/PolygonMesh.h"
#include "render/DisplayCommands.h"
#include "render/Renderer.h"
#include "scene/Loader.h"
#include "scene/SceneStore.h"
#include "scene/SideFiles.h"
#include "scene/ViewState.h"

namespace {
const int GridCells = 708;   // 708 x 708 quads, two triangles each: 1,002,528 triangles
const int PatchCells = 50;   // 50 x 50 bicubic patches

double wave(double x, double y) { return 0.05 * (x * x - y * y); }

// A wavy grid, so that the lighting varies over it.
std::string gridMesh()
{
    const int n = GridCells;
    std::string text = "1 " + std::to_string((n + 1) * (n + 1)) + " " + std::to_string(2 * n * n) + "\n";
    char line[96];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double x = double(i) / n, y = double(j) / n;
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", x, y, wave(x, y));
            text += line;
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            std::snprintf(line, sizeof line, "3 %d %d %d\n3 %d %d %d\n", a, b, c, a, c, d);
            text += line;
        }
    return text;
}

// Bicubic patches over the unit square, their control points on the same wave.
std::string bicubicPatches()
{
    std::string text;
    char line[96];
    const double cell = 1.0 / PatchCells;
    for (int a = 0; a < PatchCells; ++a)
        for (int b = 0; b < PatchCells; ++b) {
            text += "4 3\n";
            for (int i = 0; i <= 3; ++i)
                for (int j = 0; j <= 3; ++j) {
                    const double x = (a + i / 3.0) * cell, y = (b + j / 3.0) * cell;
                    std::snprintf(line, sizeof line, "%.9f %.9f %.9f\n", x, y, 3 * wave(x, y));
                    text += line;
                }
        }
    return text;
}

OXGLWidget* view = nullptr;
int loadedScene = -1;

// 0: the mesh, 1: the patches; loaded through the scene loader.
void useScene(int scene)
{
    if (scene == loadedScene)
        return;
    loadedScene = scene;
    std::string text = scene == 0 ? gridMesh() : bicubicPatches();
    std::FILE* f = fmemopen(&text[0], text.size(), "r");
    loadScene(f);
    std::fclose(f);
    resetGroupDisplayState();
    for (int g = 0; g < groupCapacity; ++g) {
        groupColour[g][0] = 0.65f;
        groupColour[g][1] = 0.5f;
        groupColour[g][2] = 0.1f;
    }
    view->makeCurrent();
    setViewport(view->width(), view->height());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void frame()
{
    drawFrame();
    glFinish();
}

// Shows only the surface (mode 0), highlight lines (1) or reflection lines (2).
void showMode(int mode)
{
    resetGroupDisplayState();
    if (mode == 1)
        runDisplayCommand(209);
    if (mode == 2)
        runDisplayCommand(210);
}

void BM_RebuildFrame(benchmark::State& state)
{
    useScene(int(state.range(0)));
    showMode(0);
    for (auto _ : state) {
        sceneDirty = 1;
        frame();
    }
}
BENCHMARK(BM_RebuildFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReplayFrame(benchmark::State& state)
{
    useScene(int(state.range(0)));
    showMode(0);
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_ReplayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// With "NoDisplayList": every frame draws the scene directly.
void BM_DirectFrame(benchmark::State& state)
{
    useScene(int(state.range(0)));
    showMode(0);
    useDisplayList = 0;
    for (auto _ : state)
        frame();
    useDisplayList = 1;
    sceneDirty = 1;
}
BENCHMARK(BM_DirectFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// One small rotation step per frame, as a turning drag gives; the list is built
// before the timing starts. Arguments: scene, mode (0 surface, 1 highlight, 2 reflection).
void BM_TurningFrame(benchmark::State& state)
{
    useScene(int(state.range(0)));
    showMode(int(state.range(1)));
    frame();
    rotating = true;
    rotationAxis[0] = 0, rotationAxis[1] = 1, rotationAxis[2] = 0;
    for (auto _ : state) {
        rotationAngle = 1;
        frame();
    }
    rotating = false;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
BENCHMARK(BM_TurningFrame)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"scene", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
// A section plane moved to a new place every frame, its comb shown, over the
// replayed list: the frame's time beside BM_ReplayFrame's is what the section
// costs (its computation, the curve and the comb drawn).
void BM_MovingSectionFrame(benchmark::State& state)
{
    useScene(int(state.range(0)));
    showMode(0);
    resetSections();
    const int index = addSection(axisPlane(0, 0.5));
    sectionCombsShown = state.range(1) != 0;
    frame();
    int round = 0;
    for (auto _ : state) {
        moveSection(index, 0.1 + 0.8 * (round++ % 50) / 50.0);
        frame();
    }
    resetSections();
    frame();
}
BENCHMARK(BM_MovingSectionFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"scene", "combs"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    OXGLWidget widget;
    widget.resize(700, 700);
    widget.show();
    application.processEvents();
    view = &widget;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
