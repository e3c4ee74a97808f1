// The import's phases in-process: a STEP file of over 500 faces (filleted
// blocks with holes) read by Open CASCADE, converted into Bezier pieces and
// handed to the store with the evaluation; a torus of 1,000,000 triangles as
// OBJ, binary STL and binary PLY read by assimp alone (the reference), by the
// mesh reader (assimp, welding, cleaning) and handed to the store (topology
// and normals). The whole start to the first frame is the program first_frame,
// timed from outside against assimp_read.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "import/CadReader.h"
#include "import/MeshReader.h"
#include "import/SceneImport.h"

namespace {

const std::string& modelDir()
{
    static std::string dir;
    if (!dir.empty())
        return dir;
    dir = (std::filesystem::temp_directory_path() / "ondrix-import-bench").string();
    std::filesystem::create_directories(dir);
    writeStepFile({{"blocks", makeBlockRow(19)}}, dir + "/blocks.step");
    const ImportedMesh torus = torusMesh(5, 1.5, 1000, 500, true);
    writeObjFile(torus, dir + "/torus.obj");
    writeStlFile(torus, dir + "/torus.stl", true);
    writePlyFile(torus, dir + "/torus.ply", true);
    return dir;
}

const char* const meshNames[] = {"torus.obj", "torus.stl", "torus.ply"};
const MeshFormat meshFormats[] = {MeshFormat::Obj, MeshFormat::Stl, MeshFormat::Ply};

// Standard output to /dev/null for the loader's progress lines.
struct Quiet {
    Quiet() : saved(dup(1))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Quiet()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

void BM_StepRead(benchmark::State& state)
{
    const std::string path = modelDir() + "/blocks.step";
    for (auto _ : state) {
        std::vector<NamedShape> parts;
        std::string reason;
        benchmark::DoNotOptimize(readCadParts(path, CadFormat::Step, parts, reason));
    }
}

void BM_StepConvert(benchmark::State& state)
{
    std::vector<NamedShape> parts;
    std::string reason;
    readCadParts(modelDir() + "/blocks.step", CadFormat::Step, parts, reason);
    int patches = 0;
    for (auto _ : state) {
        ImportedScene scene;
        convertCadParts(parts, CadFormat::Step, scene, reason);
        patches = scene.patchCount();
    }
    state.counters["patches"] = patches;
}

// The hand-over of the file's data to the store, with the post-load steps.
void handOverEachTime(benchmark::State& state, const std::string& name)
{
    ImportedScene scene;
    std::string reason;
    readImportedFile(modelDir() + "/" + name, importFormatOf(name), scene, reason);
    for (auto _ : state) {
        Quiet quiet;
        handOverScene(scene, 0);
    }
}

void BM_StepHandOverAndEvaluate(benchmark::State& state) { handOverEachTime(state, "blocks.step"); }

void BM_MeshAssimpAlone(benchmark::State& state)
{
    const std::string path = modelDir() + "/" + meshNames[state.range(0)];
    for (auto _ : state) {
        Assimp::Importer importer;
        benchmark::DoNotOptimize(importer.ReadFile(path, aiProcess_ValidateDataStructure));
    }
    state.SetLabel(meshNames[state.range(0)]);
}

void BM_MeshRead(benchmark::State& state)
{
    const std::string path = modelDir() + "/" + meshNames[state.range(0)];
    for (auto _ : state) {
        ImportedScene scene;
        std::string reason;
        benchmark::DoNotOptimize(readMeshFile(path, meshFormats[state.range(0)], scene, reason));
    }
    state.SetLabel(meshNames[state.range(0)]);
}

// The cleaning alone, on the STL's mesh as assimp gives it: a vertex per corner.
void BM_MeshClean(benchmark::State& state)
{
    const ImportedMesh torus = torusMesh(5, 1.5, 1000, 500, true);
    ImportedMesh raw;
    for (int c : torus.corners)
        for (int k = 0; k < 3; ++k)
            raw.positions.push_back(double(float(torus.positions[size_t(c) * 3 + size_t(k)])));
    raw.faceSizes = torus.faceSizes;
    for (size_t c = 0; c < torus.corners.size(); ++c)
        raw.corners.push_back(int(c));
    for (auto _ : state)
        benchmark::DoNotOptimize(cleanMesh(raw).vertexCount());
}

void BM_MeshHandOver(benchmark::State& state) { handOverEachTime(state, "torus.stl"); }

}  // namespace

BENCHMARK(BM_StepRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepHandOverAndEvaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshAssimpAlone)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshClean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshHandOver)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
