// Frame times of a polygon mesh of about a million triangles under the real
// renderer and whatever OpenGL the display offers (Mesa's software renderer
// under Xvfb): a rebuild frame (the display list compiled and drawn) against a
// replay frame (the list called). Run under xvfb-run.
#include <GL/gl.h>

#include <QApplication>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "app/OXGLWidget.h"
#include "objects/Polygon/PolygonMesh.h"
#include "render/Renderer.h"
#include "render/ViewState.h"
#include "scene/SceneStore.h"
#include "scene/SideFiles.h"

namespace {
const int GridCells = 708;  // 708 x 708 quads, two triangles each: 1,002,528 triangles

// A wavy grid, so that the lighting varies over it.
std::string gridMesh()
{
    const int n = GridCells;
    std::string text = std::to_string((n + 1) * (n + 1)) + " " + std::to_string(2 * n * n) + "\n";
    char line[96];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double x = double(i) / n, y = double(j) / n;
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", x, y, 0.05 * (x * x - y * y));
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

OXGLWidget* view = nullptr;

void loadMesh()
{
    std::string body = gridMesh();
    std::FILE* f = fmemopen(&body[0], body.size(), "r");
    PolygonMesh* mesh = new PolygonMesh;
    mesh->read(f);
    std::fclose(f);
    patches[1] = {1, mesh, 0};
    patchCount = 1;
    extendSceneBox(patches[1], true);
    resetGroupDisplayState();
    for (int g = 0; g < TableSize; ++g) {
        groupColour[g][0] = 0.65f;
        groupColour[g][1] = 0.5f;
        groupColour[g][2] = 0.1f;
    }
    readViewSize();
    view->makeCurrent();
    setViewport(view->width(), view->height());
}

void frame()
{
    drawFrame();
    glFinish();
}

void BM_RebuildFrame(benchmark::State& state)
{
    for (auto _ : state) {
        sceneDirty = 1;
        frame();
    }
    state.counters["triangles"] = 2.0 * GridCells * GridCells;
}
BENCHMARK(BM_RebuildFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReplayFrame(benchmark::State& state)
{
    sceneDirty = 1;
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_ReplayFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// With "NoDisplayList": every frame draws the mesh directly.
void BM_DirectFrame(benchmark::State& state)
{
    useDisplayList = 0;
    for (auto _ : state)
        frame();
    useDisplayList = 1;
    sceneDirty = 1;
}
BENCHMARK(BM_DirectFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    OXGLWidget widget;
    widget.resize(700, 700);
    widget.show();
    application.processEvents();
    view = &widget;
    loadMesh();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
