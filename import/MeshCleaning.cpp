#include "import/MeshCleaning.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "base/RangeThreads.h"
#include "geometry/Geometry.h"
#include "objects/Polygon/PolygonMesh.h"

namespace {

constexpr int Unviewable = -1;

// splitmix64's finaliser on each coordinate's bits: coordinates that came
// from floats have their low 29 bits zero, which a plain product keeps.
uint64_t mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void canonical(const VertexSource& source, size_t v, double* c)
{
    source.get(v, c);
    for (int k = 0; k < 3; ++k)
        if (c[k] == 0.0)
            c[k] = 0.0;  // -0 welds with 0
}

uint64_t hashOf(const double* c)
{
    uint64_t key[3];
    std::memcpy(key, c, sizeof key);
    return mix(key[0] ^ mix(key[1] ^ mix(key[2])));
}

// Welding on several threads at once: an open-addressing table of vertex
// indices keyed by position, each slot ending with the smallest index of its
// position whatever order the threads came in. rep[v] is then that index for
// every viewable vertex, Unviewable for the others.
class ParallelWelder {
public:
    ParallelWelder(const VertexSource& source, int parts) : source(source), parts(parts)
    {
        const size_t n = source.count();
        size_t size = 1024;
        while (size < 2 * n)
            size *= 2;
        mask = size - 1;
        slots.reset(new std::atomic<int>[size]);
        rep.reset(new int[n == 0 ? 1 : n]);
        // Each thread first touches the part of the tables it fills.
        onThreads(parts, [&](int t) {
            size_t first, end;
            rangeOf(size, parts, t, first, end);
            for (size_t i = first; i < end; ++i)
                slots[i].store(-1, std::memory_order_relaxed);
        });
        onThreads(parts, [&](int t) { insertRange(t); });
        onThreads(parts, [&](int t) {
            size_t first, end;
            rangeOf(n, parts, t, first, end);
            for (size_t v = first; v < end; ++v)
                if (rep[v] != Unviewable)
                    rep[v] = slots[size_t(rep[v])].load(std::memory_order_relaxed);
        });
        slots.reset();
    }
    std::unique_ptr<int[]> rep;

private:
    // Enters the range's vertices; rep[v] holds the slot of its position for now.
    void insertRange(int t)
    {
        size_t first, end;
        rangeOf(source.count(), parts, t, first, end);
        double c[3], other[3];
        for (size_t v = first; v < end; ++v) {
            canonical(source, v, c);
            if (!viewablePoint(c[0], c[1], c[2])) {
                rep[v] = Unviewable;
                continue;
            }
            const int index = int(v);
            for (size_t i = size_t(hashOf(c)) & mask;; i = (i + 1) & mask) {
                int held = slots[i].load(std::memory_order_relaxed);
                if (held < 0 && slots[i].compare_exchange_strong(held, index, std::memory_order_relaxed)) {
                    rep[v] = int(i);
                    break;
                }
                // A slot once taken keeps its position: only smaller indices of
                // that position replace the one it holds.
                canonical(source, size_t(held), other);
                if (std::memcmp(c, other, sizeof c) != 0)
                    continue;
                while (index < held && !slots[i].compare_exchange_weak(held, index, std::memory_order_relaxed)) {
                }
                rep[v] = int(i);
                break;
            }
        }
    }

    const VertexSource& source;
    int parts;
    size_t mask = 0;
    std::unique_ptr<std::atomic<int>[]> slots;
};

// Whether the polygon's area (Newell's vector) is more than rounding against
// its longest edge.
bool hasArea(const VertexSource& source, const int* corners, int n)
{
    double nx = 0, ny = 0, nz = 0, longest = 0;
    double first[3], a[3], b[3];
    source.get(size_t(corners[0]), first);
    std::memcpy(a, first, sizeof a);
    for (int k = 0; k < n; ++k) {
        if (k + 1 < n)
            source.get(size_t(corners[k + 1]), b);
        else
            std::memcpy(b, first, sizeof b);
        nx += (a[1] - b[1]) * (a[2] + b[2]);
        ny += (a[2] - b[2]) * (a[0] + b[0]);
        nz += (a[0] - b[0]) * (a[1] + b[1]);
        longest = std::max(longest, (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                        (a[2] - b[2]) * (a[2] - b[2]));
        std::memcpy(a, b, sizeof a);
    }
    return std::sqrt(nx * nx + ny * ny + nz * nz) > 1e-12 * longest;
}

// Pieces of a face of n corners: one, or a fan of pieces around the first
// corner, each sharing its last corner with the next.
int piecesOf(int n) { return n <= MaxSide ? 1 : (n - 2 + MaxSide - 3) / (MaxSide - 2); }
size_t pieceCornersOf(int n) { return n <= MaxSide ? size_t(n) : size_t(n - 2) + 2 * size_t(piecesOf(n)); }

// One pass over a range of faces, in file order.
struct FaceRange {
    size_t first = 0, end = 0;
    size_t firstCorner = 0;  // where face `first`'s corners start
    size_t faces = 0, corners = 0;  // what the range gives
    size_t outFace = 0, outCorner = 0;  // where it writes them
};

class FaceCleaner {
public:
    FaceCleaner(const VertexSource& vertices, const FaceSource& faces, const int* rep)
        : faces(faces), rep(rep), vertexCount(vertices.count())
    {
    }

    // The welded corners of face f in `face` (its raw corners from `at` on);
    // false when the face is dropped before its area is looked at.
    bool mapped(size_t f, size_t at, std::vector<int>& face, int& n) const
    {
        const int size = faces.sizes ? faces.sizes[f] : faces.uniformSize;
        if (size < 3 || at + size_t(size) > faces.cornerCount)
            return false;
        if (face.size() < size_t(size))
            face.resize(size_t(size));
        n = 0;
        for (int k = 0; k < size; ++k) {
            const int64_t raw = faces.corners ? int64_t(faces.corners[at + size_t(k)]) : int64_t(at) + k;
            if (raw < 0 || uint64_t(raw) >= vertexCount || rep[raw] == Unviewable)
                return false;
            const int w = rep[raw];
            if (n == 0 || face[size_t(n - 1)] != w)
                face[size_t(n++)] = w;
        }
        while (n > 1 && face[size_t(n - 1)] == face[0])
            --n;
        return n >= 3;
    }
    int sizeOf(size_t f) const { return faces.sizes ? std::max(faces.sizes[f], 0) : faces.uniformSize; }

    // A face's corners (and its pieces) into the output.
    static void write(const int* face, int n, int*& sizes, int*& corners)
    {
        if (n <= MaxSide) {
            *sizes++ = n;
            corners = std::copy(face, face + n, corners);
            return;
        }
        for (int i = 1; i < n - 1; i += MaxSide - 2) {
            int m = 1;
            *corners++ = face[0];
            for (int j = i; j < n && m < MaxSide; ++j, ++m)
                *corners++ = face[j];
            *sizes++ = m;
        }
    }

private:
    const FaceSource& faces;
    const int* rep;
    size_t vertexCount;
};

}  // namespace

ImportedMesh cleanMeshFrom(const VertexSource& vertices, const FaceSource& faces, int threads)
{
    if (threads <= 0)
        threads = evaluationThreads();
    const size_t vertexCount = vertices.count();
    ImportedMesh mesh;
    if (vertexCount > size_t(INT32_MAX))
        return mesh;
    const int weldParts = threadsFor(vertexCount, threads);
    ParallelWelder welder(vertices, weldParts);
    int* rep = welder.rep.get();

    // Faces: what each range keeps (a flag a face, so that the area is
    // measured once), then each range writes at its place.
    const int parts = threadsFor(faces.count, threads);
    std::vector<FaceRange> ranges(static_cast<size_t>(parts));
    std::unique_ptr<unsigned char[]> kept(new unsigned char[faces.count == 0 ? 1 : faces.count]);
    FaceCleaner cleaner(vertices, faces, rep);
    onThreads(parts, [&](int t) {
        FaceRange& r = ranges[size_t(t)];
        rangeOf(faces.count, parts, t, r.first, r.end);
        if (!faces.sizes)
            return;
        for (size_t f = r.first; f < r.end; ++f)
            r.corners += size_t(cleaner.sizeOf(f));
    });
    size_t corner = 0;
    for (FaceRange& r : ranges) {
        r.firstCorner = faces.sizes ? corner : size_t(faces.uniformSize) * r.first;
        corner += r.corners;
        r.corners = 0;
    }
    onThreads(parts, [&](int t) {
        FaceRange& r = ranges[size_t(t)];
        std::vector<int> face(MaxSide);
        size_t at = r.firstCorner;
        for (size_t f = r.first; f < r.end; at += size_t(cleaner.sizeOf(f)), ++f) {
            int n = 0;
            const bool keep = cleaner.mapped(f, at, face, n) && hasArea(vertices, face.data(), n);
            kept[f] = keep;
            if (keep) {
                r.faces += size_t(piecesOf(n));
                r.corners += pieceCornersOf(n);
            }
        }
    });
    size_t faceTotal = 0, cornerTotal = 0;
    for (FaceRange& r : ranges) {
        r.outFace = faceTotal, r.outCorner = cornerTotal;
        faceTotal += r.faces, cornerTotal += r.corners;
    }
    if (faceTotal > size_t(INT32_MAX) || cornerTotal > size_t(INT32_MAX))
        return mesh;
    mesh.faceSizes.resize(faceTotal);
    mesh.corners.resize(cornerTotal);
    onThreads(parts, [&](int t) {
        const FaceRange& r = ranges[size_t(t)];
        std::vector<int> face(MaxSide);
        int* sizes = mesh.faceSizes.data() + r.outFace;
        int* corners = mesh.corners.data() + r.outCorner;
        size_t at = r.firstCorner;
        for (size_t f = r.first; f < r.end; at += size_t(cleaner.sizeOf(f)), ++f) {
            int n = 0;
            if (kept[f] && cleaner.mapped(f, at, face, n))
                FaceCleaner::write(face.data(), n, sizes, corners);
        }
    });
    kept.reset();

    // The vertices the kept faces use, numbered in vertex order; rep becomes
    // the new number of each used one.
    std::unique_ptr<std::atomic<unsigned char>[]> used(new std::atomic<unsigned char>[vertexCount == 0 ? 1 : vertexCount]);
    onThreads(weldParts, [&](int t) {
        size_t first, end;
        rangeOf(vertexCount, weldParts, t, first, end);
        for (size_t v = first; v < end; ++v)
            used[v].store(0, std::memory_order_relaxed);
    });
    const int cornerParts = threadsFor(cornerTotal, threads);
    onThreads(cornerParts, [&](int t) {
        size_t first, end;
        rangeOf(cornerTotal, cornerParts, t, first, end);
        for (size_t c = first; c < end; ++c)
            used[size_t(mesh.corners[c])].store(1, std::memory_order_relaxed);
    });
    std::vector<size_t> firstNumber(static_cast<size_t>(weldParts) + 1, 0);
    onThreads(weldParts, [&](int t) {
        size_t first, end, n = 0;
        rangeOf(vertexCount, weldParts, t, first, end);
        for (size_t v = first; v < end; ++v)
            n += used[v].load(std::memory_order_relaxed);
        firstNumber[size_t(t) + 1] = n;
    });
    for (int t = 0; t < weldParts; ++t)
        firstNumber[size_t(t) + 1] += firstNumber[size_t(t)];
    mesh.positions.resize(3 * firstNumber[size_t(weldParts)]);
    onThreads(weldParts, [&](int t) {
        size_t first, end;
        rangeOf(vertexCount, weldParts, t, first, end);
        size_t number = firstNumber[size_t(t)];
        for (size_t v = first; v < end; ++v) {
            if (!used[v].load(std::memory_order_relaxed))
                continue;
            canonical(vertices, v, &mesh.positions[3 * number]);
            rep[v] = int(number++);
        }
    });
    used.reset();
    onThreads(cornerParts, [&](int t) {
        size_t first, end;
        rangeOf(cornerTotal, cornerParts, t, first, end);
        for (size_t c = first; c < end; ++c)
            mesh.corners[c] = rep[size_t(mesh.corners[c])];
    });
    return mesh;
}

ImportedMesh cleanMesh(const ImportedMesh& raw, int threads)
{
    const TableVertices vertices(raw.positions);
    FaceSource faces;
    faces.count = raw.faceSizes.size();
    faces.sizes = raw.faceSizes.data();
    faces.corners = raw.corners.data();
    faces.cornerCount = raw.corners.size();
    return cleanMeshFrom(vertices, faces, threads);
}

void addMeshGroup(ImportedScene& scene, std::map<std::string, int>& names, std::string name, ImportedMesh&& mesh)
{
    if (name.empty())
        name = "mesh " + std::to_string(scene.groups.size() + 1);
    std::string unique = name;
    for (int n = 2; names.count(unique); ++n)
        unique = name + " " + std::to_string(n);
    names[unique] = 1;
    ImportedGroup group;
    group.name = unique;
    group.meshes.push_back(std::move(mesh));
    scene.groups.push_back(std::move(group));
}
