// Writes the large scenes of the whole-program measurements into a folder:
//   quads.ox    6499 bicubic patches (kind 5) of z = 0.2 sin(3x) cos(2y) + 0.1 x y
//               on 83 x 79 cells of 0.5
//   tris.ox     6499 triangular patches of degree 10 (kind 3) of the same surface,
//               two per cell
//   mesh1m.ox   a polygon mesh of the surface, 1000 x 1000 vertices (triangles)
//   mesh4m.ox   the same with 2000 x 2000 vertices
// and, for a viewer that reads binary meshes, the same vertex counts as binary
// PLY with normals:
//   quads5.ply  the samples of quads.ox at level 5 (7,077,411 vertices) with
//               their normals, two triangles per sample cell
//   mesh1m.ply, mesh4m.ply   the two meshes
//
//   bench_scenes FOLDER [NAME ...]   (no names: all of them)

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/SceneOpen.h"
#include "objects/QuadBezier.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

namespace {

constexpr int Patches = 6499;
constexpr int Columns = 83;
constexpr double Cell = 0.5;

double height(double x, double y) { return 0.2 * std::sin(3 * x) * std::cos(2 * y) + 0.1 * x * y; }

// Unit normal of the graph: (-fx, -fy, 1) normalised.
void graphNormal(double x, double y, float* n)
{
    const double fx = 0.6 * std::cos(3 * x) * std::cos(2 * y) + 0.1 * y;
    const double fy = -0.4 * std::sin(3 * x) * std::sin(2 * y) + 0.1 * x;
    const double l = std::sqrt(fx * fx + fy * fy + 1);
    n[0] = float(-fx / l), n[1] = float(-fy / l), n[2] = float(1 / l);
}

std::FILE* create(const std::string& folder, const char* name)
{
    std::string path = folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        std::perror(path.c_str());
    return f;
}

void writeQuads(const std::string& folder)
{
    std::FILE* f = create(folder, "quads.ox");
    if (!f)
        return;
    std::fprintf(f, "group 0 bicubic\n");
    for (int p = 0; p < Patches; ++p) {
        const double x0 = Cell * (p % Columns), y0 = Cell * (p / Columns);
        std::fprintf(f, "5 3 3\n");
        for (int i = 0; i <= 3; ++i)
            for (int j = 0; j <= 3; ++j) {
                double x = x0 + Cell * i / 3, y = y0 + Cell * j / 3;
                std::fprintf(f, "%.17g %.17g %.17g\n", x, y, height(x, y));
            }
    }
    std::fclose(f);
}

// Two degree-10 triangles per cell, the control points on the surface above
// their domain points: smooth, regular patches.
void writeTris(const std::string& folder)
{
    std::FILE* f = create(folder, "tris.ox");
    if (!f)
        return;
    const int n = 10;
    std::fprintf(f, "group 0 triangles\n");
    for (int p = 0; p < Patches; ++p) {
        const int cell = p / 2;
        const double x0 = Cell * (cell % Columns), y0 = Cell * (cell / Columns);
        // Corners of (i, j, k): the cell's lower or upper triangle, counter-clockwise.
        double A[2] = {x0, y0}, B[2] = {x0 + Cell, y0}, C[2] = {x0 + Cell, y0 + Cell};
        if (p % 2) {
            B[0] = x0 + Cell, B[1] = y0 + Cell;
            C[0] = x0, C[1] = y0 + Cell;
        }
        std::fprintf(f, "3 %d\n", n);
        for (int k = 0; k <= n; ++k)
            for (int j = 0; j <= n - k; ++j) {
                const int i = n - j - k;
                double x = (i * A[0] + j * B[0] + k * C[0]) / n, y = (i * A[1] + j * B[1] + k * C[1]) / n;
                std::fprintf(f, "%.17g %.17g %.17g\n", x, y, height(x, y));
            }
    }
    std::fclose(f);
}

// A side x side grid over [0, 40] x [0, 40], two triangles per cell.
void writeMesh(const std::string& folder, const char* name, int side)
{
    std::FILE* f = create(folder, name);
    if (!f)
        return;
    const double step = 40.0 / (side - 1);
    std::fprintf(f, "1 %d %d\n", side * side, 2 * (side - 1) * (side - 1));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            std::fprintf(f, "%.9g %.9g %.9g\n", i * step, j * step, height(i * step, j * step));
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            std::fprintf(f, "3 %d %d %d\n3 %d %d %d\n", a, b, c, a, c, d);
        }
    std::fclose(f);
}

void plyHeader(std::FILE* f, size_t vertices, size_t faces)
{
    std::fprintf(f,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
                 "property float z\nproperty float nx\nproperty float ny\nproperty float nz\nelement face %zu\n"
                 "property list uchar int vertex_indices\nend_header\n",
                 vertices, faces);
}

void plyTriangle(std::FILE* f, int32_t a, int32_t b, int32_t c)
{
    unsigned char three = 3;
    int32_t corners[3] = {a, b, c};
    std::fwrite(&three, 1, 1, f);
    std::fwrite(corners, sizeof corners, 1, f);
}

void writeMeshPly(const std::string& folder, const char* name, int side)
{
    std::FILE* f = create(folder, name);
    if (!f)
        return;
    const double step = 40.0 / (side - 1);
    plyHeader(f, size_t(side) * side, 2 * size_t(side - 1) * (side - 1));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double x = i * step, y = j * step;
            float v[6] = {float(x), float(y), float(height(x, y))};
            graphNormal(x, y, v + 3);
            std::fwrite(v, sizeof v, 1, f);
        }
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            plyTriangle(f, a, b, c);
            plyTriangle(f, a, c, d);
        }
    std::fclose(f);
}

// The level-5 samples of quads.ox, as the program evaluates them.
void writeQuadPly(const std::string& folder)
{
    const std::string scene = folder + "/quads.ox";
    substLevel = 5;
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    const bool read = readSceneFile(scene.c_str());
    if (!read || !quiet)
        return;
    std::FILE* f = create(folder, "quads5.ply");
    if (!f)
        return;
    const int N = 32, side = N + 1;
    plyHeader(f, size_t(patchCount) * side * side, size_t(patchCount) * 2 * N * N);
    for (int p = 1; p <= patchCount; ++p) {
        auto* q = static_cast<QuadBezier*>(patches[p].object);
        for (size_t i = 0; i < q->sampleCount(); ++i) {
            const SamplePoint& v = q->samplePoints[i];
            const SampleNormal& n = q->sampleNormals[i];
            float out[6] = {float(v.x), float(v.y), float(v.z), float(n.x), float(n.y), float(n.z)};
            std::fwrite(out, sizeof out, 1, f);
        }
    }
    for (int p = 0; p < patchCount; ++p) {
        const int32_t base = p * side * side;
        for (int s = 0; s < N; ++s)
            for (int t = 0; t < N; ++t) {
                int32_t a = base + s * side + t, b = a + side, c = b + 1, d = a + 1;
                plyTriangle(f, a, b, c);
                plyTriangle(f, a, c, d);
            }
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_scenes FOLDER [NAME ...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::set<std::string> names(argv + 2, argv + argc);
    auto wanted = [&](const char* name) { return names.empty() || names.count(name); };
    if (wanted("quads.ox"))
        writeQuads(folder);
    if (wanted("tris.ox"))
        writeTris(folder);
    if (wanted("mesh1m.ox"))
        writeMesh(folder, "mesh1m.ox", 1000);
    if (wanted("mesh4m.ox"))
        writeMesh(folder, "mesh4m.ox", 2000);
    if (wanted("mesh1m.ply"))
        writeMeshPly(folder, "mesh1m.ply", 1000);
    if (wanted("mesh4m.ply"))
        writeMeshPly(folder, "mesh4m.ply", 2000);
    // Last: it loads quads.ox into the scene store and silences standard output.
    if (wanted("quads5.ply"))
        writeQuadPly(folder);
    return 0;
}
