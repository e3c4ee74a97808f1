#include "objects/Polygon/PolygonMesh.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "objects/Allocation.h"
#include "objects/Fatal.h"
#include "objects/NumberInput.h"

namespace {

// Reads the faces into one corner table that grows as they come. A face with a
// negative count, an index outside the vertex table or a corner the view cannot
// show is kept empty, so nothing later reads outside a table or draws such a point.
struct FaceReader {
    std::FILE* stream;
    int patchNumber;
    const MeshVertex* vertices;
    int vertexCount;
    bool quiet;  // the vertex table was rejected: every face goes, without a word each
    int*& table;  // the mesh's own, so that it is freed with the mesh whatever happens
    size_t used = 0;
    size_t capacity = 0;

    void read(Facet& face, int faceIndex)
    {
        int n = 0;
        readInt(stream, &n);
        if (n > MaxSide) {
            std::printf("Please increase MAXSIDE [Polygon] to %lld", static_cast<long long>(n) + 1);
            fatalExit(1);
        }
        if (n < 0) {
            if (!quiet)
                std::printf("Warning: mesh in patch %d: face %d has a negative corner count (%d), face rejected \n",
                            patchNumber, faceIndex, n);
            return;
        }
        int indices[MaxSide];
        bool inside = true;
        for (int k = 0; k < n; ++k) {
            indices[k] = 0;
            readInt(stream, &indices[k]);
            if (indices[k] < 0 || indices[k] >= vertexCount)
                inside = false;
        }
        if (!inside) {
            if (!quiet)
                std::printf("Warning: mesh in patch %d: face %d has a corner outside 0 .. %d, face rejected \n",
                            patchNumber, faceIndex, vertexCount - 1);
            return;
        }
        // Counted in the patch's one warning about such vertices.
        for (int k = 0; k < n; ++k) {
            const Vec4& p = vertices[indices[k]].position;
            if (!viewablePoint(p.x, p.y, p.z))
                return;
        }
        // Every incidence count of a vertex stays an int.
        if (used + size_t(n) > size_t(INT_MAX))
            outOfMemory();
        if (used + size_t(n) > capacity) {
            capacity = std::max(capacity * 2, used + size_t(n));
            table = resizeInts(table, capacity);
        }
        std::copy(indices, indices + n, table + used);
        used += size_t(n);
        face.cornerCount = n;
    }
};

// One vertex's incidence list while it is put in fan order, with the vertex
// before (prev) and after (next) it in the face of each entry, moving along.
struct FanList {
    int* F;
    int* C;
    int* prev;
    int* next;
    int m;

    void swap(int a, int b)
    {
        std::swap(F[a], F[b]);
        std::swap(C[a], C[b]);
        std::swap(prev[a], prev[b]);
        std::swap(next[a], next[b]);
    }
    void reverse(int first, int last)
    {
        while (first < last)
            swap(first++, last--);
    }
};

// The walks ask for the first position after `after` whose key (the next or
// the prev vertex of its entry) is a given vertex. Ordinary vertices have a few
// entries: a scan answers.
struct ScanFinder {
    const int* keys = nullptr;
    int m = 0;

    void start(const int* keyAt, int, int count)
    {
        keys = keyAt;
        m = count;
    }
    int find(int key, int after) const
    {
        for (int k = after + 1; k < m; ++k)
            if (keys[k] == key)
                return k;
        return -1;
    }
    void arrived(int) {}
};

// The same answers for long lists without the scan (which made a vertex of m
// entries cost m^2): a lazy min-heap of positions per key. Whenever an entry
// comes to stand at a position, the position goes into the heap of its key;
// positions already placed, or that now hold another key, are dropped as they
// surface. O(m log m) for a vertex.
class HeapFinder {
public:
    explicit HeapFinder(int vertexCount) : slotOfKey(size_t(vertexCount), -1) {}

    void start(const int* keyAt, int first, int count)
    {
        for (size_t i = 0; i < usedKeys.size(); ++i) {
            slotOfKey[size_t(usedKeys[i])] = -1;
            heaps[i].clear();
        }
        usedKeys.clear();
        keys = keyAt;
        for (int pos = first; pos < count; ++pos)
            arrived(pos);
    }
    int find(int key, int after)
    {
        const int slot = slotOfKey[size_t(key)];
        if (slot < 0)
            return -1;
        std::vector<int>& heap = heaps[size_t(slot)];
        while (!heap.empty()) {
            const int pos = heap.front();
            if (pos > after && keys[pos] == key)
                return pos;
            std::pop_heap(heap.begin(), heap.end(), std::greater<int>());
            heap.pop_back();
        }
        return -1;
    }
    void arrived(int pos)
    {
        const int key = keys[pos];
        int& slot = slotOfKey[size_t(key)];
        if (slot < 0) {
            slot = int(usedKeys.size());
            usedKeys.push_back(key);
            if (heaps.size() < usedKeys.size())
                heaps.emplace_back();
        }
        std::vector<int>& heap = heaps[size_t(slot)];
        heap.push_back(pos);
        std::push_heap(heap.begin(), heap.end(), std::greater<int>());
    }

private:
    const int* keys = nullptr;
    std::vector<int> slotOfKey;  // per vertex: its heap, or -1
    std::vector<int> usedKeys;
    std::vector<std::vector<int>> heaps;
};

// Puts one incidence list into fan order and sets the vertex's boundary flag:
// the forward walk follows each entry by its neighbour across the edge (prev, v);
// at a dead end with entries left the backward walk goes on from there, warning
// at each further dead end. Entries are searched in ascending position order.
template <class Finder>
void walkFan(MeshVertex& v, FanList& L, Finder& finder)
{
    const int m = L.m;
    v.boundary = 0;
    v.hasFaces = m != 0;
    if (m == 0)
        return;
    auto bringTo = [&](int target, int k) {
        if (k != target) {
            L.swap(target, k);
            finder.arrived(k);
        }
    };

    finder.start(L.next, 1, m);
    int s = -1;
    for (int j = 0;; ++j) {
        const int p = L.prev[j];
        const int k = finder.find(p, j);
        if (k >= 0) {
            bringTo(j + 1, k);
            continue;
        }
        if (j == m - 1) {
            if (L.next[0] != p)
                v.boundary = 1;
            return;
        }
        v.boundary = 1;
        s = j;
        break;
    }

    L.reverse(0, s);
    finder.start(L.prev, s + 1, m);
    for (int j = s; j < m; ++j) {
        const int q = L.next[j];
        const int k = finder.find(q, j);
        if (k >= 0)
            bringTo(j + 1, k);
        else if (j < m - 1)
            std::printf("Warning: non-manifold mesh. \n");
    }
    L.reverse(0, m - 1);
}

constexpr int ShortFan = 32;  // lists up to this length are scanned

}  // namespace

int PolygonMesh::read(std::FILE* stream)
{
    release();
    int declaredVertices = 0, declaredFaces = 0;
    if (readInt(stream, &declaredVertices) == 1)
        readInt(stream, &declaredFaces);
    // A negative count rejects its own table only; the other is still read, so
    // that the stream stays in step with the records after this one.
    if (declaredVertices < 0 && declaredFaces < 0)
        std::printf("Warning: mesh in patch %d: negative vertex and face counts (%d, %d), mesh tables rejected \n",
                    patchNumber, declaredVertices, declaredFaces);
    else if (declaredVertices < 0)
        std::printf("Warning: mesh in patch %d: negative vertex count (%d), vertex table rejected; its %d faces are "
                    "read and rejected \n",
                    patchNumber, declaredVertices, declaredFaces);
    else if (declaredFaces < 0)
        std::printf("Warning: mesh in patch %d: negative face count (%d), face table rejected \n", patchNumber,
                    declaredFaces);
    const int vertexTable = std::max(declaredVertices, 0);
    const int faceTable = std::max(declaredFaces, 0);
    // Three numbers a vertex, at least one (its corner count) a face.
    if (!bodyFits(stream, 3.0L * vertexTable + faceTable))
        return 1;
    vertexCount = vertexTable;
    faceCount = faceTable;
    vertices = allocItems<MeshVertex>(size_t(vertexCount));
    faces = allocItems<Facet>(size_t(faceCount));

    // Past the end of the file every remaining number reads as 0: the vertices
    // keep (0, 0, 0) and the faces stay empty, without a read per entry.
    for (int i = 0; i < vertexCount; ++i) {
        double c[3] = {0, 0, 0};
        if (!std::feof(stream) && readDouble(stream, &c[0]) == 1 && readDouble(stream, &c[1]) == 1 &&
            readDouble(stream, &c[2]) == 1)
            skipSpace(stream);
        vertices[i].position = {c[0], c[1], c[2], 1.0};
        extendBox(c[0], c[1], c[2]);
    }
    FaceReader reader{stream, patchNumber, vertices, vertexCount, declaredVertices < 0, cornerTable};
    if (faceCount > 0) {
        reader.capacity = std::min(size_t(faceCount) * 3, size_t(1) << 20);
        cornerTable = allocInts(reader.capacity);
    }
    for (int f = 0; f < faceCount && !std::feof(stream); ++f)
        reader.read(faces[f], f);
    // The table shrinks to the corners kept.
    if (reader.used > 0) {
        cornerTable = resizeInts(cornerTable, reader.used);
    } else {
        freeArray(cornerTable);
        cornerTable = nullptr;
    }
    size_t offset = 0;
    for (int f = 0; f < faceCount; ++f) {
        if (faces[f].cornerCount > 0)
            faces[f].corners = cornerTable + offset;
        offset += size_t(faces[f].cornerCount);
    }
    reportUnviewablePoints("vertices are", "they and their faces are left out of the view");
    buildTopology();
    computeNormals();
    return 0;
}

void PolygonMesh::buildTopology()
{
    freeArray(incidenceFaceTable);
    freeArray(incidenceCornerTable);
    for (int i = 0; i < vertexCount; ++i)
        vertices[i].incidenceCount = 0;
    size_t total = 0;
    for (int f = 0; f < faceCount; ++f) {
        const Facet& face = faces[f];
        for (int j = 0; j < face.cornerCount; ++j)
            ++vertices[face.corners[j]].incidenceCount;
        total += size_t(face.cornerCount);
    }
    // Each vertex's part of the two tables, in vertex order; filled in face order.
    incidenceFaceTable = allocInts(total);
    incidenceCornerTable = allocInts(total);
    size_t offset = 0;
    int longest = 0;
    for (int i = 0; i < vertexCount; ++i) {
        MeshVertex& v = vertices[i];
        v.incidentFaces = incidenceFaceTable + offset;
        v.incidentCorners = incidenceCornerTable + offset;
        offset += size_t(v.incidenceCount);
        longest = std::max(longest, v.incidenceCount);
        v.incidenceCount = 0;
    }
    for (int f = 0; f < faceCount; ++f) {
        const Facet& face = faces[f];
        for (int j = 0; j < face.cornerCount; ++j) {
            MeshVertex& v = vertices[face.corners[j]];
            v.incidentFaces[v.incidenceCount] = f;
            v.incidentCorners[v.incidenceCount] = j;
            ++v.incidenceCount;
        }
    }

    std::vector<int> prev(static_cast<size_t>(longest)), next(static_cast<size_t>(longest));
    std::unique_ptr<HeapFinder> heapFinder;
    for (int i = 0; i < vertexCount; ++i) {
        MeshVertex& v = vertices[i];
        const int m = v.incidenceCount;
        for (int e = 0; e < m; ++e) {
            const Facet& face = faces[v.incidentFaces[e]];
            const int n = face.cornerCount;
            const int c = v.incidentCorners[e];
            prev[size_t(e)] = face.corners[(c - 1 + n) % n];
            next[size_t(e)] = face.corners[(c + 1) % n];
        }
        FanList list{v.incidentFaces, v.incidentCorners, prev.data(), next.data(), m};
        if (m <= ShortFan) {
            ScanFinder scan;
            walkFan(v, list, scan);
        } else {
            if (!heapFinder)
                heapFinder = std::make_unique<HeapFinder>(vertexCount);
            walkFan(v, list, *heapFinder);
        }
    }
}

void PolygonMesh::computeNormals()
{
    for (int i = 0; i < vertexCount; ++i)
        vertices[i].normal = {0, 0, 0, 0};
    for (int f = 0; f < faceCount; ++f) {
        Facet& face = faces[f];
        if (face.cornerCount < 3) {
            face.normal[0] = 1;
            face.normal[1] = 0;
            face.normal[2] = 0;
            continue;
        }
        const Vec4& v0 = vertices[face.corners[0]].position;
        const Vec4& v1 = vertices[face.corners[1]].position;
        const Vec4& v2 = vertices[face.corners[2]].position;
        Vec4 a, b, n;
        pointDifference(&v2, &v1, &a);
        pointDifference(&v0, &v1, &b);
        cross(&a, &b, &n);
        for (int j = 0; j < face.cornerCount; ++j) {
            Vec4& vn = vertices[face.corners[j]].normal;
            vn.x += n.x;
            vn.y += n.y;
            vn.z += n.z;
        }
        normalize(&n);
        face.normal[0] = n.x;
        face.normal[1] = n.y;
        face.normal[2] = n.z;
    }
    for (int i = 0; i < vertexCount; ++i)
        normalize(&vertices[i].normal);
}

void PolygonMesh::flipNormal()
{
    for (int i = 0; i < vertexCount; ++i) {
        Vec4& n = vertices[i].normal;
        n.x = -n.x;
        n.y = -n.y;
        n.z = -n.z;
    }
    for (int f = 0; f < faceCount; ++f)
        for (double& c : faces[f].normal)
            c = -c;
    normalFlipped = !normalFlipped;
}

void PolygonMesh::release()
{
    freeArray(vertices);
    freeArray(faces);
    freeArray(cornerTable);
    freeArray(incidenceFaceTable);
    freeArray(incidenceCornerTable);
    vertices = nullptr;
    faces = nullptr;
    detailLevel = MeshLevel();
    detailEdgeView = -1;
    cornerTable = nullptr;
    incidenceFaceTable = nullptr;
    incidenceCornerTable = nullptr;
    vertexCount = 0;
    faceCount = 0;
}
