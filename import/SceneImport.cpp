#include "import/SceneImport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/Allocation.h"
#include "base/RangeThreads.h"
#include "base/RegularFile.h"
#include "base/Report.h"
#include "import/CadReader.h"
#include "import/MeshReader.h"
#include "import/ReaderGuard.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "scene/Loader.h"
#include "scene/SceneStore.h"

ImportFormat importFormatOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "parts.step/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return ImportFormat::None;
    std::string extension = path.substr(dot + 1);
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const struct {
        const char* extension;
        ImportFormat format;
    } table[] = {{"step", ImportFormat::Step}, {"stp", ImportFormat::Step}, {"iges", ImportFormat::Iges},
                 {"igs", ImportFormat::Iges},  {"brep", ImportFormat::Brep}, {"obj", ImportFormat::Obj},
                 {"stl", ImportFormat::Stl},   {"ply", ImportFormat::Ply}};
    for (const auto& entry : table)
        if (extension == entry.extension)
            return entry.format;
    return ImportFormat::None;
}

namespace {

// The format's reader on the file at `path`, or on `data` when path is null.
bool readWith(ImportFormat format, const std::string* path, const char* data, size_t size, ImportedScene& scene,
              std::string& reason)
{
    // Both helpers take the file when there is a path and the buffer otherwise, so the switch
    // below names each format once for both sources.
    auto cad = [&](CadFormat f) {
        return path ? readCadFile(*path, f, scene, reason) : readCadMemory(data, size, f, scene, reason);
    };
    auto mesh = [&](MeshFormat f) {
        return path ? readMeshFile(*path, f, scene, reason) : readMeshMemory(data, size, f, scene, reason);
    };
    switch (format) {
    case ImportFormat::Step:
        return cad(CadFormat::Step);
    case ImportFormat::Iges:
        return cad(CadFormat::Iges);
    case ImportFormat::Brep:
        return cad(CadFormat::Brep);
    case ImportFormat::Obj:
        return mesh(MeshFormat::Obj);
    case ImportFormat::Stl:
        return mesh(MeshFormat::Stl);
    case ImportFormat::Ply:
        return mesh(MeshFormat::Ply);
    case ImportFormat::None:
        break;
    }
    reason = "Not a format the importer reads.";
    return false;
}

// readWith under the guard; `scene` changes only when the read succeeds.
bool guardedReadWith(ImportFormat format, const std::string* path, const char* data, size_t size,
                     ImportedScene& scene, std::string& reason)
{
    // The reader fills this local scene, so whatever a failed or crashed read leaves half done is
    // dropped with it and the caller's scene stays as it was.
    ImportedScene read;
    if (!guardedRead([&](std::string& why) { return readWith(format, path, data, size, read, why); }, reason))
        return false;
    scene = std::move(read);
    return true;
}

}  // namespace

ImportWait importWait;
bool importCancelled = false;

namespace {

// Whether the file can be given to a reader: a regular file, not empty.
bool readableFile(const std::string& path, std::string& reason)
{
    if (!isRegularFile(path.c_str(), &reason))
        return false;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && info.st_size == 0) {
        reason = "The file is empty.";
        return false;
    }
    return true;
}

}  // namespace

bool readImportedFileHere(const std::string& path, ImportFormat format, ImportedScene& scene, std::string& reason)
{
    if (!readableFile(path, reason))
        return false;
    return guardedReadWith(format, &path, nullptr, 0, scene, reason);
}

bool readImportedFile(const std::string& path, ImportFormat format, ImportedScene& scene, std::string& reason)
{
    importCancelled = false;
    if (!readableFile(path, reason))
        return false;
    auto read = [&](ImportedScene& into, std::string& why) {
        return guardedReadWith(format, &path, nullptr, 0, into, why);
    };
    return readInChild(read, scene, reason, importLimits(), importWait, &importCancelled);
}

bool readImportedMemory(const char* data, size_t size, ImportFormat format, ImportedScene& scene,
                        std::string& reason)
{
    return guardedReadWith(format, nullptr, data, size, scene, reason);
}

namespace {

QuadBezier* patchObject(const ImportedPatch& p, int patchNumber)
{
    auto* q = new QuadBezier;
    q->patchNumber = patchNumber;
    q->degreeU = p.degreeU;
    q->degreeV = p.degreeV;
    q->pointCount = int(p.net.size());
    q->controlPoints = allocVec4s(p.net.size());
    for (size_t k = 0; k < p.net.size(); ++k) {
        const Vec4& P = p.net[k];
        q->controlPoints[k] = P;
        q->extendBox(P.x / P.w, P.y / P.w, P.z / P.w);
    }
    q->trimRegion = p.trim;
    q->trimWindow = p.window;
    // As a scene file's patch: one the view cannot hold is left out, with its warning.
    q->hideIfUnviewable();
    return q;
}

// The mesh's tables; its topology and normals are built after. A mesh that is
// the hand-over's own gives up its corners to the mesh and each of its other
// tables as soon as it is copied, so that the two are never both held whole.
PolygonMesh* meshObject(std::vector<double>& positions, std::vector<int>& faceSizes, std::vector<int>& corners,
                        int patchNumber, bool owned)
{
    auto* mesh = new PolygonMesh;
    const int threads = evaluationThreads();
    mesh->patchNumber = patchNumber;
    mesh->vertexCount = int(positions.size() / 3);
    mesh->faceCount = int(faceSizes.size());
    // Left for the threads that fill them to touch first.
    mesh->vertices = static_cast<MeshVertex*>(allocBytes(size_t(mesh->vertexCount), sizeof(MeshVertex)));
    constexpr int Part = 1 << 16;
    const int vertexParts = (mesh->vertexCount + Part - 1) / Part;
    runParts(vertexParts, threads, [&](int p) {
        const int end = std::min(mesh->vertexCount, (p + 1) * Part);
        for (int v = p * Part; v < end; ++v) {
            const double* q = &positions[size_t(v) * 3];
            MeshVertex* vertex = new (mesh->vertices + v) MeshVertex();
            vertex->position = Vec4{q[0], q[1], q[2], 1.0};
        }
    });
    mesh->extendBoxInParts(mesh->vertexCount, threads);
    if (owned)
        std::vector<double>().swap(positions);
    // The faces' corners lie in the mesh's one corner table, face after face.
    if (owned) {
        mesh->cornerStore.swap(corners);
        mesh->cornerTable = mesh->cornerStore.data();
    } else {
        mesh->cornerTable = allocInts(corners.size());
        std::memcpy(mesh->cornerTable, corners.data(), sizeof(int) * corners.size());
    }
    mesh->faces = static_cast<Facet*>(allocBytes(size_t(mesh->faceCount), sizeof(Facet)));
    size_t next = 0;
    for (int f = 0; f < mesh->faceCount; ++f) {
        Facet* face = new (mesh->faces + f) Facet();
        face->cornerCount = faceSizes[size_t(f)];
        face->corners = mesh->cornerTable + next;
        next += size_t(face->cornerCount);
    }
    if (owned)
        std::vector<int>().swap(faceSizes);
    return mesh;
}

// Not owned: the tables are only read.
PolygonMesh* meshObject(const ImportedMesh& m, int patchNumber)
{
    auto& tables = const_cast<ImportedMesh&>(m);
    return meshObject(tables.positions, tables.faceSizes, tables.corners, patchNumber, false);
}

PolygonMesh* meshObject(ImportedMesh& m, int patchNumber)
{
    PolygonMesh* mesh = meshObject(m.positions, m.faceSizes, m.corners, patchNumber, true);
    m = ImportedMesh();
    return mesh;
}

// The store's group for the name (cut to the longest name the tables hold).
int storeGroup(const std::string& name)
{
    // Names that differ only after the cut end up in the same group.
    std::string stored = name.substr(0, size_t(MaxGroupNameLength));
    const int g = findOrAddGroup(stored);
    groupLevel[g] = 0;  // the default level, as a group line without '#'
    return g;
}

}  // namespace

namespace {

// Six times the signed volume that the mesh's faces enclose (fans from each
// face's first corner), about the middle of its box so that far-off models
// keep their digits.
double signedVolume6(const PolygonMesh& m)
{
    const double cx = 0.5 * (m.xMin + m.xMax), cy = 0.5 * (m.yMin + m.yMax), cz = 0.5 * (m.zMin + m.zMax);
    double sum = 0;
    for (int f = 0; f < m.faceCount; ++f) {
        const Facet& face = m.faces[f];
        const Vec4& a = m.vertices[face.corners[0]].position;
        for (int k = 1; k + 1 < face.cornerCount; ++k) {
            const Vec4& b = m.vertices[face.corners[k]].position;
            const Vec4& c = m.vertices[face.corners[k + 1]].position;
            const double ax = a.x - cx, ay = a.y - cy, az = a.z - cz;
            const double bx = b.x - cx, by = b.y - cy, bz = b.z - cz;
            const double qx = c.x - cx, qy = c.y - cy, qz = c.z - cz;
            sum += ax * (by * qz - bz * qy) - ay * (bx * qz - bz * qx) + az * (bx * qy - by * qx);
        }
    }
    return sum;
}

// A mixed 64-bit key of a vertex, one of two kinds.
inline uint64_t edgeKey(uint64_t v, uint64_t kind)
{
    uint64_t z = v * 2 + kind + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// False when some edge is surely not run once each way: where every edge (a,
// b) has its reverse, the sum of key(a, 0) key(b, 1) over the edges equals that
// of key(b, 0) key(a, 1) (modulo 2^64, whatever the order of the terms). An
// open mesh is told at once, on the load's threads, without sorting its edges.
bool mayBeClosed(const PolygonMesh& m)
{
    constexpr int Part = 1 << 16;
    const int parts = (m.faceCount + Part - 1) / Part;
    std::vector<uint64_t> sums(size_t(parts), 0);
    runParts(parts, evaluationThreads(), [&](int p) {
        uint64_t sum = 0;
        for (int f = p * Part; f < std::min(m.faceCount, (p + 1) * Part); ++f) {
            const Facet& face = m.faces[f];
            for (int k = 0; k < face.cornerCount; ++k) {
                const uint64_t a = unsigned(face.corners[k]);
                const uint64_t b = unsigned(face.corners[(k + 1) % face.cornerCount]);
                sum += edgeKey(a, 0) * edgeKey(b, 1) - edgeKey(b, 0) * edgeKey(a, 1);
            }
        }
        sums[size_t(p)] = sum;
    });
    uint64_t total = 0;
    for (uint64_t sum : sums)
        total += sum;
    return total == 0;
}

// Every edge is run once each way: the mesh is closed and its faces agree.
bool closedAndConsistent(const PolygonMesh& m)
{
    std::vector<unsigned long long> edges;
    for (int f = 0; f < m.faceCount; ++f) {
        const Facet& face = m.faces[f];
        for (int k = 0; k < face.cornerCount; ++k) {
            const unsigned a = unsigned(face.corners[k]), b = unsigned(face.corners[(k + 1) % face.cornerCount]);
            edges.push_back((static_cast<unsigned long long>(a) << 32) | b);
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t k = 0; k < edges.size(); ++k) {
        if (k > 0 && edges[k] == edges[k - 1])
            return false;
        const unsigned long long reverse = (edges[k] << 32) | (edges[k] >> 32);
        if (!std::binary_search(edges.begin(), edges.end(), reverse))
            return false;
    }
    return !edges.empty();
}

// A closed mesh whose faces all point inwards (negative volume) has the
// corners of every face reversed, before its topology and normals are built.
bool turnOutwards(PolygonMesh& m)
{
    if (!mayBeClosed(m) || signedVolume6(m) >= 0 || !closedAndConsistent(m))
        return false;
    for (int f = 0; f < m.faceCount; ++f)
        std::reverse(m.faces[f].corners, m.faces[f].corners + m.faces[f].cornerCount);
    return true;
}

template <class Scene>
void handOver(Scene& scene, long long startMilliseconds)
{
    beginSceneLoad();
    // The file's groups are numbered from 1 whatever was loaded before, so that
    // each part's colour is the same at every load.
    sceneImported = 1;
    groupCount = 0;
    for (const std::string& note : scene.notes)
        report("%s \n", note.c_str());
    int i = 1;
    reservePatches(scene.patchCount() + scene.meshCount());
    auto add = [&](int kind, Object* object, int group) {
        PatchEntry& entry = patches[i];
        entry.kind = kind;
        entry.object = object;
        entry.group = group;
        extendSceneBox(entry, i == 1);
        ++i;
    };
    for (auto& group : scene.groups) {
        if (group.patches.empty() && group.meshes.empty())
            continue;
        const int g = storeGroup(group.name);
        for (const ImportedPatch& p : group.patches)
            add(p.rational ? 8 : 5, patchObject(p, i), g);
        for (auto& m : group.meshes) {
            PolygonMesh* mesh = meshObject(m, i);
            if (turnOutwards(*mesh))
                report("Note: mesh %d (group \"%s\") is closed and its faces point inwards; they are "
                            "turned to point outwards \n", i, groupNames[g]);
            mesh->buildTopology();
            mesh->computeNormals();
            mesh->releaseIncidences();
            add(1, mesh, g);
        }
    }
    patchCount = i - 1;
    finishSceneLoad(startMilliseconds);
}

}  // namespace

void handOverScene(const ImportedScene& scene, long long startMilliseconds) { handOver(scene, startMilliseconds); }
void handOverScene(ImportedScene&& scene, long long startMilliseconds) { handOver(scene, startMilliseconds); }

bool importSceneFile(const std::string& path, ImportFormat format, std::string& reason)
{
    const long long start = sceneClockMilliseconds();
    ImportedScene scene;
    if (!readImportedFile(path, format, scene, reason))
        return false;
    handOver(scene, start);
    return true;
}
