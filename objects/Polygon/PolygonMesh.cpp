#include "objects/Polygon/PolygonMesh.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

#include "base/Allocation.h"
#include "base/Fatal.h"
#include "base/LoadProgress.h"
#include "base/RangeThreads.h"
#include "base/Report.h"
#include "objects/Polygon/MeshCurvature.h"
#include "objects/NumberBlock.h"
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
            setFatalReason("A face of mesh " + std::to_string(patchNumber) + " has " + std::to_string(n) +
                           " corners; at most " + std::to_string(MaxSide) + " can be read.");
            fatalExit(1);
        }
        if (n < 0) {
            if (!quiet)
                report("Warning: mesh in patch %d: face %d has a negative corner count (%d), face rejected \n",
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
                report("Warning: mesh in patch %d: face %d has a corner outside 0 .. %d, face rejected \n",
                            patchNumber, faceIndex, vertexCount - 1);
            return;
        }
        keep(face, indices, n);
    }

    // A face whose corners are all in the vertex table; it stays empty when the
    // view cannot show one of them (counted in the patch's one warning about
    // such vertices).
    void keep(Facet& face, const int* indices, int n)
    {
        if (!viewable(indices, n))
            return;
        std::copy(indices, indices + n, take(size_t(n)));
        face.cornerCount = n;
    }
    bool viewable(const int* indices, int n) const
    {
        for (int k = 0; k < n; ++k) {
            const Vec4& p = vertices[indices[k]].position;
            if (!viewablePoint(p.x, p.y, p.z))
                return false;
        }
        return true;
    }
    // Room for `n` more corners at the table's end.
    int* take(size_t n)
    {
        // Every incidence count of a vertex stays an int.
        if (used + n > size_t(INT_MAX))
            outOfMemory();
        if (used + n > capacity) {
            capacity = std::max(capacity * 2, used + n);
            table = resizeInts(table, capacity);
        }
        used += n;
        return table + used - n;
    }
};

// One vertex's incidence list while it is put in fan order, with the vertex
// before (prev) and after (next) it in the face of each entry, moving along.
struct FanList {
    int* F;
    unsigned char* C;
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
    void start(const int* keyAt, int first, int count)
    {
        for (size_t i = 0; i < usedKeys.size(); ++i)
            heaps[i].clear();
        slotOfKey.clear();
        usedKeys.clear();
        keys = keyAt;
        for (int pos = first; pos < count; ++pos)
            arrived(pos);
    }
    int find(int key, int after)
    {
        const auto slot = slotOfKey.find(key);
        if (slot == slotOfKey.end())
            return -1;
        std::vector<int>& heap = heaps[size_t(slot->second)];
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
        const auto [slot, added] = slotOfKey.emplace(key, int(usedKeys.size()));
        if (added) {
            usedKeys.push_back(key);
            if (heaps.size() < usedKeys.size())
                heaps.emplace_back();
        }
        std::vector<int>& heap = heaps[size_t(slot->second)];
        heap.push_back(pos);
        std::push_heap(heap.begin(), heap.end(), std::greater<int>());
    }

private:
    const int* keys = nullptr;
    std::unordered_map<int, int> slotOfKey;  // the heap of each key met
    std::vector<int> usedKeys;
    std::vector<std::vector<int>> heaps;
};

// Puts one incidence list into fan order and sets the vertex's boundary flag:
// the forward walk follows each entry by its neighbour across the edge (prev, v);
// at a dead end with entries left the backward walk goes on from there. Returns
// the further dead ends, each of which is worth a warning. Entries are searched
// in ascending position order.
template <class Finder>
int walkFan(MeshVertex& v, FanList& L, Finder& finder)
{
    const int m = L.m;
    v.boundary = 0;
    v.hasFaces = m != 0;
    if (m == 0)
        return 0;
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
            return 0;
        }
        v.boundary = 1;
        s = j;
        break;
    }

    L.reverse(0, s);
    finder.start(L.prev, s + 1, m);
    int deadEnds = 0;
    for (int j = s; j < m; ++j) {
        const int q = L.next[j];
        const int k = finder.find(q, j);
        if (k >= 0)
            bringTo(j + 1, k);
        else if (j < m - 1)
            ++deadEnds;
    }
    L.reverse(0, m - 1);
    return deadEnds;
}

constexpr int NonManifoldShown = 3;  // positions the mesh's warning gives
constexpr int ShortFan = 32;  // lists up to this length are scanned

// Vertices or faces in parts of about this many, for the threads.
constexpr int PartItems = 1 << 14;
int partsOf(int count) { return (count + PartItems - 1) / PartItems; }
int partBegin(int part, int count) { return std::min(count, part * PartItems); }

// Meshes that declare fewer numbers are read one by one: threads would cost
// more than they save.
constexpr long double BlockNumbers = 1 << 15;
constexpr size_t SmallestWindow = size_t(1) << 20;
constexpr size_t LargestWindow = size_t(64) << 20;

// The bytes to load for `numbers` more numbers of about `bytesEach` characters:
// that guess within bounds, or twice the last window when that held no whole
// record (0 when it was the largest already).
size_t windowSize(size_t numbers, size_t bytesEach, size_t last, bool progressed)
{
    if (!progressed)
        return last >= LargestWindow ? 0 : std::min(2 * last, LargestWindow);
    return std::clamp(numbers * bytesEach, SmallestWindow, LargestWindow);
}

// Reads the first whole vertices from the file window's position in blocks,
// as the serial reader would, up to the first word it must read itself;
// returns how many. The window's position is then just past the last of them.
int readVertexBlocks(FileWindow& file, MeshVertex* vertices, int count, int threads)
{
    static_assert(sizeof(MeshVertex) % sizeof(double) == 0, "positions lie a whole number of doubles apart");
    constexpr size_t BytesPerReal = 12;
    int done = 0;
    for (size_t size = windowSize(3 * size_t(count), BytesPerReal, 0, true);
         size > 0 && done < count && file.load(size, threads);) {
        checkLoadProgress();
        const bool last = file.reachesFileEnd();
        const BlockWords words = findWords(file.begin(), file.end(), 4 * threads, threads);
        const RealTarget positions{&vertices[done].position.x, 3, sizeof(MeshVertex) / sizeof(double)};
        const BlockRead r = readReals(words, 3 * size_t(count - done), positions, threads);
        const size_t whole = r.count / 3;
        if (whole > 0) {
            file.advance(wordEnd(words, 3 * whole - 1));
            done += int(whole);
        }
        if (r.stop != BlockStop::RangeEnd || last)
            break;
        size = windowSize(3 * size_t(count - done), BytesPerReal, size, whole > 0);
    }
    return done;
}

// Reads the first faces from the file window's position in blocks, as
// `reader` would, up to the first face that it must read itself (a word that is
// not a plain number, a count or corner out of range); returns how many. The
// window's position is then just past the last of them.
int readFaceBlocks(FileWindow& file, FaceReader& reader, Facet* faces, int count, int threads)
{
    constexpr size_t BytesPerFace = 24;  // a triangle of six-digit indices
    int done = 0;
    // Left uninitialised: the threads that fill them take their page faults.
    std::unique_ptr<int[]> numbers;
    std::unique_ptr<unsigned[]> starts;  // a window holds fewer than 2^32 numbers
    size_t room = 0;
    for (size_t size = windowSize(size_t(count), BytesPerFace, 0, true);
         size > 0 && done < count && file.load(size, threads);) {
        checkLoadProgress();
        const bool last = file.reachesFileEnd();
        const BlockWords words = findWords(file.begin(), file.end(), 4 * threads, threads);
        if (room < words.count()) {
            room = words.count();
            numbers.reset(new (std::nothrow) int[room]);
            starts.reset(new (std::nothrow) unsigned[room]);
            if (!numbers || !starts)
                break;
        }
        const BlockRead r = readInts(words, words.count(), numbers.get(), threads);
        // Where each face starts among the numbers, as far as the faces lie
        // whole in them; a count out of range is for the serial reader.
        int found = 0;
        size_t t = 0;
        bool ownReading = false;
        while (done + found < count && t < r.count) {
            const int n = numbers[t];
            if (n < 0 || n > MaxSide) {
                ownReading = true;
                break;
            }
            if (t + size_t(n) >= r.count)
                break;
            starts[size_t(found++)] = unsigned(t);
            t += size_t(n) + 1;
        }
        // The faces' corners are checked in parts: each part keeps its faces up
        // to its first corner outside the vertex table, which the serial reader
        // reads from. Faces the view cannot show stay empty.
        Facet* block = faces + done;
        const int parts = partsOf(found);
        struct PartFaces {
            int end;  // the part's first face with a corner outside, or its last + 1
            size_t corners = 0;
        };
        std::vector<PartFaces> kept(static_cast<size_t>(parts));
        runParts(parts, threads, [&](int p) {
            PartFaces& k = kept[size_t(p)];
            k.end = partBegin(p + 1, found);
            for (int i = partBegin(p, found); i < k.end; ++i) {
                const int n = numbers[starts[size_t(i)]];
                const int* indices = numbers.get() + starts[size_t(i)] + 1;
                if (!std::all_of(indices, indices + n, [&](int c) { return c >= 0 && c < reader.vertexCount; })) {
                    k.end = i;
                    break;
                }
                if (reader.viewable(indices, n)) {
                    block[i].cornerCount = n;
                    k.corners += size_t(n);
                }
            }
        });
        int whole = found;
        size_t corners = 0;
        for (const PartFaces& k : kept) {
            corners += k.corners;
            if (k.end < partBegin(int(&k - kept.data()) + 1, found)) {
                whole = k.end;
                ownReading = true;
                break;
            }
        }
        for (int i = whole; i < found; ++i)
            block[i].cornerCount = 0;
        int* table = reader.take(corners);
        std::vector<size_t> offsets(size_t(parts), 0);
        for (int p = 1; p < parts; ++p)
            offsets[size_t(p)] = offsets[size_t(p) - 1] + kept[size_t(p) - 1].corners;
        runParts(parts, threads, [&](int p) {
            size_t offset = offsets[size_t(p)];
            for (int i = partBegin(p, found); i < std::min(whole, kept[size_t(p)].end); ++i) {
                const int n = block[i].cornerCount;
                std::copy_n(numbers.get() + starts[size_t(i)] + 1, n, table + offset);
                offset += size_t(n);
            }
        });
        done += whole;
        const size_t used = whole < found ? starts[size_t(whole)] : t;
        if (used > 0)
            file.advance(wordEnd(words, used - 1));
        if (ownReading || whole < found || r.stop == BlockStop::Word || last)
            break;
        size = windowSize(size_t(count - done), BytesPerFace, size, whole > 0);
    }
    return done;
}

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
        report("Warning: mesh in patch %d: negative vertex and face counts (%d, %d), mesh tables rejected \n",
                    patchNumber, declaredVertices, declaredFaces);
    else if (declaredVertices < 0)
        report("Warning: mesh in patch %d: negative vertex count (%d), vertex table rejected; its %d faces are "
                    "read and rejected \n",
                    patchNumber, declaredVertices, declaredFaces);
    else if (declaredFaces < 0)
        report("Warning: mesh in patch %d: negative face count (%d), face table rejected \n", patchNumber,
                    declaredFaces);
    const int vertexTable = std::max(declaredVertices, 0);
    const int faceTable = std::max(declaredFaces, 0);
    // Three numbers a vertex, at least one (its corner count) a face.
    if (!bodyFits(stream, 3.0L * vertexTable + faceTable))
        return 1;
    vertexCount = vertexTable;
    faceCount = faceTable;
    const int threads = evaluationThreads();
    vertices = allocItems<MeshVertex>(size_t(vertexCount), threads);
    faces = allocItems<Facet>(size_t(faceCount), threads);

    // Large regular files are read in blocks on several threads, as far as they
    // hold plain numbers; the serial reader goes on from there.
    const bool inBlocks = threads > 1 && 3.0L * vertexTable + faceTable >= BlockNumbers && decimalPointIsDot();
    FileWindow file;
    int firstSerialVertex = 0;
    if (inBlocks && vertexCount > 0 && file.open(stream)) {
        firstSerialVertex = readVertexBlocks(file, vertices, vertexCount, threads);
        file.seekStream(stream);
        // Where the serial reader is after a vertex.
        if (firstSerialVertex > 0)
            skipSpace(stream);
    }
    extendBoxInParts(firstSerialVertex, threads);
    // Past the end of the file every remaining number reads as 0: the vertices
    // keep (0, 0, 0) and the faces stay empty, without a read per entry.
    for (int i = firstSerialVertex; i < vertexCount; ++i) {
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
    int firstSerialFace = 0;
    if (inBlocks && faceCount > 0 && file.open(stream)) {
        firstSerialFace = readFaceBlocks(file, reader, faces, faceCount, threads);
        file.seekStream(stream);
    }
    for (int f = firstSerialFace; f < faceCount && !std::feof(stream); ++f)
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

namespace {

// A vertex's incidences back in face order (corner order within a face): the
// order in which a single pass over the faces meets them.
void sortByFace(int* incidentFaces, unsigned char* incidentCorners, int m, std::vector<unsigned long long>& keys)
{
    keys.resize(size_t(m));
    bool sorted = true;
    for (int e = 0; e < m; ++e) {
        keys[size_t(e)] = (static_cast<unsigned long long>(unsigned(incidentFaces[e])) << 32) | unsigned(incidentCorners[e]);
        sorted = sorted && (e == 0 || keys[size_t(e - 1)] < keys[size_t(e)]);
    }
    if (sorted)
        return;
    std::sort(keys.begin(), keys.end());
    for (int e = 0; e < m; ++e) {
        incidentFaces[e] = int(keys[size_t(e)] >> 32);
        incidentCorners[e] = static_cast<unsigned char>(keys[size_t(e)] & 0xffu);
    }
}

}  // namespace

void PolygonMesh::extendBoxInParts(int count, int threads)
{
    // Each part's box is an empty mesh's, so that it compares as extendBox does;
    // its corners, added in part order, give the box of adding every vertex in
    // turn (ties keep the first value met, as there).
    const int parts = partsOf(count);
    std::unique_ptr<PolygonMesh[]> boxes(new PolygonMesh[size_t(parts)]);
    runParts(parts, threads, [&](int p) {
        for (int i = partBegin(p, count); i < partBegin(p + 1, count); ++i) {
            const Vec4& v = vertices[i].position;
            boxes[size_t(p)].extendBox(v.x, v.y, v.z);
        }
    });
    for (int p = 0; p < parts; ++p) {
        const PolygonMesh& box = boxes[size_t(p)];
        unviewablePoints += box.unviewablePoints;
        if (box.boxEmpty)
            continue;
        extendBox(box.xMin, box.yMin, box.zMin);
        extendBox(box.xMax, box.yMax, box.zMax);
    }
}

void PolygonMesh::releaseIncidences()
{
    freeArray(incidenceFaceTable);
    freeArray(incidenceCornerTable);
    incidenceFaceTable = nullptr;
    incidenceCornerTable = nullptr;
}

void PolygonMesh::buildTopology(int threads, bool warn)
{
    if (threads <= 0)
        threads = evaluationThreads();
    freeArray(incidenceFaceTable);
    freeArray(incidenceCornerTable);
    const int vertexParts = partsOf(vertexCount);
    const int faceParts = partsOf(faceCount);
    runParts(vertexParts, threads, [&](int p) {
        for (int i = partBegin(p, vertexCount); i < partBegin(p + 1, vertexCount); ++i)
            vertices[i].incidenceCount = 0;
    });
    // The faces count their corners' incidences, and later place them, on
    // several threads at once: the counts and places are taken atomically.
    // Where a few vertices take most corners (many faces a vertex on
    // average), one thread does it: their counters would pass from core to
    // core at every corner.
    const int faceThreads = faceCount > 8 * static_cast<long long>(vertexCount) ? 1 : threads;
    std::vector<size_t> partTotal(size_t(std::max(vertexParts, faceParts)) + 1, 0);
    runParts(faceParts, faceThreads, [&](int p) {
        size_t corners = 0;
        for (int f = partBegin(p, faceCount); f < partBegin(p + 1, faceCount); ++f) {
            const Facet& face = faces[f];
            for (int j = 0; j < face.cornerCount; ++j)
                __atomic_fetch_add(&vertices[face.corners[j]].incidenceCount, 1, __ATOMIC_RELAXED);
            corners += size_t(face.cornerCount);
        }
        partTotal[size_t(p)] = corners;
    });
    size_t total = 0;
    for (int p = 0; p < faceParts; ++p)
        total += partTotal[size_t(p)];
    // Each vertex's part of the two tables, in vertex order.
    incidenceFaceTable = allocInts(total);
    incidenceCornerTable = static_cast<unsigned char*>(allocBytes(total, 1));
    runParts(vertexParts, threads, [&](int p) {
        size_t entries = 0;
        for (int i = partBegin(p, vertexCount); i < partBegin(p + 1, vertexCount); ++i)
            entries += size_t(vertices[i].incidenceCount);
        partTotal[size_t(p)] = entries;
    });
    size_t partOffset = 0;
    for (int p = 0; p < vertexParts; ++p)
        partOffset += std::exchange(partTotal[size_t(p)], partOffset);
    runParts(vertexParts, threads, [&](int p) {
        size_t offset = partTotal[size_t(p)];
        for (int i = partBegin(p, vertexCount); i < partBegin(p + 1, vertexCount); ++i) {
            MeshVertex& v = vertices[i];
            v.firstIncidence = int(offset);
            offset += size_t(v.incidenceCount);
            v.incidenceCount = 0;
        }
    });
    runParts(faceParts, faceThreads, [&](int p) {
        for (int f = partBegin(p, faceCount); f < partBegin(p + 1, faceCount); ++f) {
            const Facet& face = faces[f];
            for (int j = 0; j < face.cornerCount; ++j) {
                MeshVertex& v = vertices[face.corners[j]];
                const int e = __atomic_fetch_add(&v.incidenceCount, 1, __ATOMIC_RELAXED);
                incidenceFaceTable[v.firstIncidence + e] = f;
                incidenceCornerTable[v.firstIncidence + e] = static_cast<unsigned char>(j);
            }
        }
    });

    // The fans are put in order vertex by vertex, each from its incidences in
    // face order; a part's warnings (all one line) are printed after the parts
    // before it.
    std::vector<int> warnings(size_t(vertexParts), 0);
    // Per part: the vertices where a fan broke, the first few of them.
    std::vector<int> brokenVertices(size_t(vertexParts), 0);
    std::vector<std::vector<int>> firstBroken{size_t(vertexParts)};
    runParts(vertexParts, threads, [&](int p) {
        std::vector<unsigned long long> keys;
        std::vector<int> prev, next;
        std::unique_ptr<HeapFinder> heapFinder;
        for (int i = partBegin(p, vertexCount); i < partBegin(p + 1, vertexCount); ++i) {
            MeshVertex& v = vertices[i];
            const int m = v.incidenceCount;
            int* incidentFaces = incidenceFaceTable + v.firstIncidence;
            unsigned char* incidentCorners = incidenceCornerTable + v.firstIncidence;
            sortByFace(incidentFaces, incidentCorners, m, keys);
            if (prev.size() < size_t(m)) {
                prev.resize(size_t(m));
                next.resize(size_t(m));
            }
            for (int e = 0; e < m; ++e) {
                const Facet& face = faces[incidentFaces[e]];
                const int n = face.cornerCount;
                const int c = incidentCorners[e];
                prev[size_t(e)] = face.corners[c == 0 ? n - 1 : c - 1];
                next[size_t(e)] = face.corners[c + 1 == n ? 0 : c + 1];
            }
            FanList list{incidentFaces, incidentCorners, prev.data(), next.data(), m};
            int broken = 0;
            if (m <= ShortFan) {
                ScanFinder scan;
                broken = walkFan(v, list, scan);
            } else {
                if (!heapFinder)
                    heapFinder = std::make_unique<HeapFinder>();
                broken = walkFan(v, list, *heapFinder);
            }
            if (broken > 0) {
                warnings[size_t(p)] += broken;
                ++brokenVertices[size_t(p)];
                if (firstBroken[size_t(p)].size() < size_t(NonManifoldShown))
                    firstBroken[size_t(p)].push_back(i);
            }
        }
    });
    // One line for the mesh: how many vertices, and where the first few lie.
    int brokenCount = 0;
    std::vector<int> first;
    for (int p = 0; p < vertexParts; ++p) {
        brokenCount += brokenVertices[size_t(p)];
        for (int i : firstBroken[size_t(p)])
            if (first.size() < size_t(NonManifoldShown))
                first.push_back(i);
    }
    if (brokenCount == 0 || !warn)
        return;
    std::string at;
    for (int i : first) {
        char point[96];
        std::snprintf(point, sizeof point, "%s(%.6g, %.6g, %.6g)", at.empty() ? "" : ", ",
                      vertices[i].position.x, vertices[i].position.y, vertices[i].position.z);
        at += point;
    }
    report("Warning: non-manifold mesh at %d %s, the first at %s%s \n", brokenCount,
                brokenCount == 1 ? "vertex" : "vertices", at.c_str(), brokenCount > int(first.size()) ? ", ..." : "");
}

Vec4 PolygonMesh::faceCross(int f) const
{
    const Facet& face = faces[f];
    const Vec4& v0 = vertices[face.corners[0]].position;
    const Vec4& v1 = vertices[face.corners[1]].position;
    const Vec4& v2 = vertices[face.corners[2]].position;
    Vec4 a, b, n;
    pointDifference(&v2, &v1, &a);
    pointDifference(&v0, &v1, &b);
    cross(&a, &b, &n);
    return Vec4{n.x, n.y, n.z, 0};
}

Vec4 PolygonMesh::faceNormal(int f) const
{
    const double sign = normalFlipped ? -1 : 1;
    if (faces[f].cornerCount < 3)
        return Vec4{sign, 0, 0, 0};
    Vec4 n = faceCross(f);
    normalize(&n);
    return Vec4{sign * n.x, sign * n.y, sign * n.z, 0};
}

void PolygonMesh::computeNormals(int threads)
{
    if (threads <= 0)
        threads = evaluationThreads();
    // Each vertex sums the cross products of its faces in face order, as one
    // pass over the faces adds them: the same sums to the bit. A face's cross
    // product is made again at each of its corners rather than kept for every
    // face.
    runParts(partsOf(vertexCount), threads, [&](int p) {
        std::vector<unsigned long long> keys;
        for (int i = partBegin(p, vertexCount); i < partBegin(p + 1, vertexCount); ++i) {
            MeshVertex& v = vertices[i];
            const int m = v.incidenceCount;
            const int* incident = incidentFaces(v);
            keys.resize(size_t(m));
            for (int e = 0; e < m; ++e)
                keys[size_t(e)] = static_cast<unsigned long long>(unsigned(incident[e]));
            std::sort(keys.begin(), keys.end());
            Vec4 sum{0, 0, 0, 0};
            for (unsigned long long f : keys) {
                if (faces[f].cornerCount < 3)
                    continue;
                const Vec4 n = faceCross(int(f));
                sum.x += n.x;
                sum.y += n.y;
                sum.z += n.z;
            }
            normalize(&sum);
            v.normal = sum;
        }
    });
}

void PolygonMesh::computeCurvatures(int threads)
{
    if (threads <= 0)
        threads = evaluationThreads();
    freeArray(vertexCurvatures);
    freeArray(maxDirections);
    vertexCurvatures = nullptr;
    maxDirections = nullptr;
    curvaturesTracked = false;
    if (vertexCount <= 0 || !vertices)
        return;
    vertexCurvatures = allocItems<CurvatureRecord>(size_t(vertexCount), threads);
    maxDirections = allocItems<float>(3 * size_t(vertexCount), threads);
    // The fit walks the vertices' faces: incidences released after the normals
    // are made again, the same as before, and released again after.
    const bool madeAgain = !incidenceFaceTable && faceCount > 0;
    if (madeAgain)
        buildTopology(threads, false);
    estimateVertexCurvatures(*this, vertexCurvatures, maxDirections, threads);
    if (madeAgain)
        releaseIncidences();
    // The fit took the normals as they stand; the records are kept for the
    // unflipped ones, as the samples' are: the signed kinds and the two
    // principal curvatures change places, and so do their directions.
    if (normalFlipped) {
        for (int i = 0; i < vertexCount; ++i) {
            CurvatureRecord& r = vertexCurvatures[i];
            r = CurvatureRecord{r.gauss, -r.mean, -r.minPrincipal, -r.maxPrincipal};
            float* d = maxDirections + 3 * size_t(i);
            const Vec4& n = vertices[i].normal;
            const float other[3] = {float(n.y * d[2] - n.z * d[1]), float(n.z * d[0] - n.x * d[2]),
                                    float(n.x * d[1] - n.y * d[0])};
            d[0] = other[0], d[1] = other[1], d[2] = other[2];
        }
    }
}

void PolygonMesh::trackCurvatures()
{
    if (!vertexCurvatures)
        return;
    curvaturesTracked = true;
    for (int i = 0; i < vertexCount; ++i)
        if (vertices[i].hasFaces)
            recordCurvatureSample(vertexCurvatures[i]);
}

void PolygonMesh::flipNormal()
{
    for (int i = 0; i < vertexCount; ++i) {
        Vec4& n = vertices[i].normal;
        n.x = -n.x;
        n.y = -n.y;
        n.z = -n.z;
    }
    normalFlipped = !normalFlipped;
}

void PolygonMesh::release()
{
    freeArray(vertices);
    freeArray(faces);
    if (cornerTable != cornerStore.data())
        freeArray(cornerTable);
    std::vector<int>().swap(cornerStore);
    freeArray(incidenceFaceTable);
    freeArray(incidenceCornerTable);
    freeArray(vertexCurvatures);
    freeArray(maxDirections);
    vertexCurvatures = nullptr;
    maxDirections = nullptr;
    curvaturesTracked = false;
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
