/*
 * Generates a torus and a lumpy ball as indexed polygon meshes and writes meshes as OBJ, STL or
 * PLY. A mesh keeps its face corners in one flat list with a separate list of face sizes; the
 * writers walk both through forEachFace, or through forEachTriangle where the format holds only
 * triangles. Binary output is gathered in a byte buffer and written in one go, and text output
 * rounds coordinates to float first. Each writer ends in closeFile, whose result tells whether the
 * data got out.
 */
#include "examples/generators/MeshFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Text formats are opened in binary mode too, so line ends stay a bare newline on every platform.
// The pointer closes the file on any early exit.
File openFile(const std::string& path) { return File(std::fopen(path.c_str(), "wb"), std::fclose); }

// fclose can still fail while flushing, so its result counts as well. release() gives up ownership
// first, which prevents a second close; after an earlier write error the file stays owned and is
// closed by the destructor.
bool closeFile(File& f) { return std::ferror(f.get()) == 0 && std::fclose(f.release()) == 0; }

// Text numbers of the float each coordinate is in binary files, so that every
// format holds the same values.
double single(double c) { return double(float(c)); }

template <class F>
void forEachFace(const ImportedMesh& mesh, F f)
{
    // Start of the current face in corners: sizes 3, 4 give starts 0, 3. The sizes must add up to
    // the length of corners.
    size_t next = 0;
    for (int n : mesh.faceSizes) {
        f(&mesh.corners[next], n);
        next += size_t(n);
    }
}

template <class F>
void forEachTriangle(const ImportedMesh& mesh, F f)
{
    forEachFace(mesh, [&](const int* c, int n) {
        // Fans the face out from its first corner, keeping its winding: 5 6 7 8 becomes 5 6 7 and
        // 5 7 8. Faces with fewer than three corners give nothing, and the fan covers a face
        // properly only if it is convex, or at least visible in full from that corner.
        for (int k = 1; k + 1 < n; ++k)
            f(c[0], c[k], c[k + 1]);
    });
}

// Appends the raw bytes in the machine's own order, field by field, so no struct padding gets into
// the records.
void put(std::vector<char>& out, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    out.insert(out.end(), p, p + size);
}

}  // namespace

bool writeObjFile(const ImportedMesh& mesh, const std::string& path)
{
    File f = openFile(path);
    if (!f)
        return false;
    std::fprintf(f.get(), "o mesh\n");
    for (size_t v = 0; v < mesh.positions.size(); v += 3)
        std::fprintf(f.get(), "v %.9g %.9g %.9g\n", single(mesh.positions[v]), single(mesh.positions[v + 1]),
                     single(mesh.positions[v + 2]));
    forEachFace(mesh, [&](const int* c, int n) {
        std::fputc('f', f.get());
        // OBJ counts vertices from 1, the mesh from 0.
        for (int k = 0; k < n; ++k)
            std::fprintf(f.get(), " %d", c[k] + 1);
        std::fputc('\n', f.get());
    });
    return closeFile(f);
}

bool writeStlFile(const ImportedMesh& mesh, const std::string& path, bool binary)
{
    File f = openFile(path);
    if (!f)
        return false;
    const double* p = mesh.positions.data();
    // Unit normal from the cross product of the edges a to b and a to c, so it points to the side
    // from which a, b, c run counter-clockwise: (0,0,0), (1,0,0), (0,1,0) give (0,0,1). A triangle
    // without area gets a zero normal instead of a division by zero.
    auto normal = [p](int a, int b, int c, float out[3]) {
        const double u[3] = {p[3 * b] - p[3 * a], p[3 * b + 1] - p[3 * a + 1], p[3 * b + 2] - p[3 * a + 2]};
        const double w[3] = {p[3 * c] - p[3 * a], p[3 * c + 1] - p[3 * a + 1], p[3 * c + 2] - p[3 * a + 2]};
        double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            out[k] = float(l > 0 ? n[k] / l : 0.0);
    };
    if (!binary) {
        std::fprintf(f.get(), "solid mesh\n");
        forEachTriangle(mesh, [&](int a, int b, int c) {
            float n[3];
            normal(a, b, c, n);
            std::fprintf(f.get(), "facet normal %.9g %.9g %.9g\nouter loop\n", n[0], n[1], n[2]);
            for (int v : {a, b, c})
                std::fprintf(f.get(), "vertex %.9g %.9g %.9g\n", single(p[3 * v]), single(p[3 * v + 1]),
                             single(p[3 * v + 2]));
            std::fprintf(f.get(), "endloop\nendfacet\n");
        });
        std::fprintf(f.get(), "endsolid mesh\n");
        return closeFile(f);
    }
    std::vector<char> out(80, '\0');
    uint32_t count = 0;
    // The count stands before the records, so the triangles are counted in a pass of their own; a
    // quadrilateral adds two.
    forEachTriangle(mesh, [&](int, int, int) { ++count; });
    put(out, &count, 4);
    // A record is 12 bytes of normal, 36 of corners and 2 of attributes. Two triangles make 80 + 4
    // + 100 = 184 bytes.
    out.reserve(out.size() + size_t(count) * 50);
    forEachTriangle(mesh, [&](int a, int b, int c) {
        float n[3];
        normal(a, b, c, n);
        put(out, n, 12);
        for (int v : {a, b, c}) {
            const float q[3] = {float(p[3 * v]), float(p[3 * v + 1]), float(p[3 * v + 2])};
            put(out, q, 12);
        }
        const uint16_t attributes = 0;
        put(out, &attributes, 2);
    });
    std::fwrite(out.data(), 1, out.size(), f.get());
    return closeFile(f);
}

bool writePlyFile(const ImportedMesh& mesh, const std::string& path, bool binary)
{
    File f = openFile(path);
    if (!f)
        return false;
    std::fprintf(f.get(),
                 "ply\nformat %s 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
                 "element face %d\nproperty list uchar int vertex_indices\nend_header\n",
                 binary ? "binary_little_endian" : "ascii", mesh.vertexCount(), mesh.faceCount());
    if (!binary) {
        for (size_t v = 0; v < mesh.positions.size(); v += 3)
            std::fprintf(f.get(), "%.9g %.9g %.9g\n", single(mesh.positions[v]), single(mesh.positions[v + 1]),
                         single(mesh.positions[v + 2]));
        forEachFace(mesh, [&](const int* c, int n) {
            std::fprintf(f.get(), "%d", n);
            for (int k = 0; k < n; ++k)
                std::fprintf(f.get(), " %d", c[k]);
            std::fputc('\n', f.get());
        });
        return closeFile(f);
    }
    std::vector<char> out;
    out.reserve(mesh.positions.size() * 4 + mesh.corners.size() * 4 + mesh.faceSizes.size());
    for (double c : mesh.positions) {
        const float q = float(c);
        put(out, &q, 4);
    }
    forEachFace(mesh, [&](const int* c, int n) {
        // The header declares the corner count as uchar, so a binary face can have at most 255
        // corners.
        const uint8_t size = uint8_t(n);
        put(out, &size, 1);
        put(out, c, 4 * size_t(n));
    });
    std::fwrite(out.data(), 1, out.size(), f.get());
    return closeFile(f);
}

ImportedMesh torusMesh(double R, double r, int nu, int nv, bool triangles)
{
    ImportedMesh m;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double a = 2 * M_PI * i / nu, b = 2 * M_PI * j / nv;
            m.positions.insert(m.positions.end(),
                               {(R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a), r * std::sin(b)});
        }
    // Wraps both indices, so the last row and column join the first without repeated vertices:
    // with nu = 4 and nv = 3, at(4, 0) is 0 and at(3, 3) is 9.
    auto at = [nu, nv](int i, int j) { return ((i + nu) % nu) * nv + (j + nv) % nv; };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // Along a (u) then b (v): (du x dv) points out of the tube.
            const int q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            if (triangles) {
                m.faceSizes.insert(m.faceSizes.end(), {3, 3});
                // Splits along the diagonal q[0] to q[2], as forEachTriangle would.
                m.corners.insert(m.corners.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
            } else {
                m.faceSizes.push_back(4);
                m.corners.insert(m.corners.end(), q, q + 4);
            }
        }
    return m;
}

ImportedMesh lumpyBallMesh(double r, int nu, int nv)
{
    ImportedMesh m;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double a = 2 * M_PI * i / nu, b = M_PI * j / nv - M_PI / 2;
            // Three bumps around each half, mirrored in sign across the equator, keep the radius
            // within 12 percent of r: for r = 4 from 3.52 to 4.48. The pole rings use r itself, so
            // the nu copies of a pole share one height.
            const double radius = j == 0 || j == nv ? r : r * (1 + 0.12 * std::sin(3 * a) * std::sin(2 * b));
            m.positions.insert(m.positions.end(),
                               {radius * std::cos(b) * std::cos(a), radius * std::cos(b) * std::sin(a), radius * std::sin(b)});
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // Only the longitude wraps; the rows end at the poles, where two corners of each
            // quadrilateral fall together. With nu = 48, column 47 joins column 0.
            const int i1 = (i + 1) % nu;
            m.faceSizes.push_back(4);
            m.corners.insert(m.corners.end(), {j * nu + i, j * nu + i1, (j + 1) * nu + i1, (j + 1) * nu + i});
        }
    return m;
}
