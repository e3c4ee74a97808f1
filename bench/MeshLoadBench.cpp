// Loading a polygon mesh of a 1000 x 1000 vertex grid (two triangles per cell):
// the whole reader, its topology, normal and curvature passes alone, and the numbers of the
// file read by the reader's number functions side by side with plain fscanf,
// the reference for the reading speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "objects/NumberInput.h"
#include "objects/Polygon/PolygonMesh.h"

namespace {

// Vertices along each side: 1000 give 1,000,000 vertices and 2 * 999 * 999 = 1,996,002 triangles
// in the one file that all the benchmarks here read.
constexpr int GridSide = 1000;

// Writes the grid on the first call; later calls find the path set and return it, so the file is
// written once per process.
const std::string& meshFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = (std::filesystem::temp_directory_path() / "ondrix-bench-grid.txt").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    int n = GridSide;
    // The counts come first, without the kind number 1 that starts a mesh in a scene file, because
    // PolygonMesh::read is given this file directly.
    std::fprintf(f, "%d %d\n", n * n, 2 * (n - 1) * (n - 1));
    // The remainder runs from 0 to 10, so heights lie between 0 and 0.010; i = 1, j = 2 gives 13 %
    // 11 = 2 and z = 0.002.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            std::fprintf(f, "%.6f %.6f %.6f\n", i * 0.01, j * 0.01, 0.001 * ((i * 7 + j * 3) % 11));
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Vertices are numbered row by row from 0. The first cell gives 0 1 1001 and 0 1001
            // 1000, both triangles turning the same way about their shared diagonal.
            int v = j * n + i;
            std::fprintf(f, "3 %d %d %d\n3 %d %d %d\n", v, v + 1, v + n + 1, v, v + n + 1, v + n);
        }
    std::fclose(f);
    return path;
}

int64_t fileBytes() { return int64_t(std::filesystem::file_size(meshFile())); }

void BM_ReadWholeMesh(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* f = std::fopen(meshFile().c_str(), "r");
        PolygonMesh mesh;
        mesh.read(f);
        std::fclose(f);
        benchmark::DoNotOptimize(mesh.vertices);
        // Each iteration reads into a new mesh; its release stays outside the measured time.
        state.PauseTiming();
        mesh.release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileBytes());
}

// Reads the mesh on first use, with null vertices meaning not yet loaded. The pass benchmarks call
// this ahead of their loops, so the reading is not timed, and both work on the same mesh.
PolygonMesh& loadedMesh()
{
    static PolygonMesh mesh;
    if (!mesh.vertices) {
        std::FILE* f = std::fopen(meshFile().c_str(), "r");
        mesh.read(f);
        std::fclose(f);
    }
    return mesh;
}

void BM_TopologyPass(benchmark::State& state)
{
    PolygonMesh& mesh = loadedMesh();
    for (auto _ : state)
        mesh.buildTopology();
    // Counting faces as items makes the reported rate faces per second.
    state.SetItemsProcessed(state.iterations() * mesh.faceCount);
}

void BM_NormalPass(benchmark::State& state)
{
    PolygonMesh& mesh = loadedMesh();
    for (auto _ : state)
        mesh.computeNormals();
    state.SetItemsProcessed(state.iterations() * mesh.faceCount);
}

// The curvature estimate at every vertex (objects/Polygon/MeshCurvature), on
// the load's threads (argument 0) or on one; what View > Curvature adds to a
// mesh the first time it is shown.
void BM_CurvaturePass(benchmark::State& state)
{
    PolygonMesh& mesh = loadedMesh();
    for (auto _ : state)
        mesh.computeCurvatures(int(state.range(0)));
    state.SetItemsProcessed(state.iterations() * mesh.vertexCount);
}

// The same numbers read with nothing but fscanf into plain arrays.
void BM_PlainFscanfReference(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* f = std::fopen(meshFile().c_str(), "r");
        int nv = 0, nf = 0;
        std::fscanf(f, "%d %d", &nv, &nf);
        std::vector<double> xyz(size_t(nv) * 3);
        for (int i = 0; i < nv; ++i)
            std::fscanf(f, "%lf %lf %lf\n", &xyz[3 * i], &xyz[3 * i + 1], &xyz[3 * i + 2]);
        // Three corners per face suffice because the generated file holds triangles only; the
        // index 3 * i + k below relies on that too.
        std::vector<int> corners(size_t(nf) * 3);
        for (int i = 0; i < nf; ++i) {
            int n;
            std::fscanf(f, "%d", &n);
            for (int k = 0; k < n; ++k)
                std::fscanf(f, "%d", &corners[3 * i + k]);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(xyz.data());
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetBytesProcessed(state.iterations() * fileBytes());
}

// The same numbers with readInt and readDouble, in the reader's order.
void BM_FastNumberReading(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* f = std::fopen(meshFile().c_str(), "r");
        int nv = 0, nf = 0;
        readInt(f, &nv);
        readInt(f, &nf);
        std::vector<double> xyz(size_t(nv) * 3);
        for (int i = 0; i < nv; ++i) {
            readDouble(f, &xyz[3 * i]);
            readDouble(f, &xyz[3 * i + 1]);
            readDouble(f, &xyz[3 * i + 2]);
            // Matches the newline ending the fscanf format of the reference, which also skips
            // white space after each vertex.
            skipSpace(f);
        }
        std::vector<int> corners(size_t(nf) * 3);
        for (int i = 0; i < nf; ++i) {
            int n;
            readInt(f, &n);
            for (int k = 0; k < n; ++k)
                readInt(f, &corners[3 * i + k]);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(xyz.data());
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetBytesProcessed(state.iterations() * fileBytes());
}

BENCHMARK(BM_ReadWholeMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TopologyPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NormalPass)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CurvaturePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainFscanfReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FastNumberReading)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
