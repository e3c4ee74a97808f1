#include "objects/Polygon/MeshDetail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/RangeThreads.h"
#include "objects/LevelOfDetail.h"
#include "objects/Polygon/PolygonMesh.h"

namespace {

// The grid's axes for the screen axes `axes`; the lowest coordinates are left 0.
MeshCells gridOf(const double axes[2][3], bool* known = nullptr)
{
    MeshCells g;
    const double* a = axes[0];
    const double* b = axes[1];
    for (int c = 0; c < 3; ++c)
        g.axis[0][c] = a[c], g.axis[1][c] = b[c];
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const bool finite = la > 0 && std::isfinite(la);
    for (int c = 0; c < 3; ++c)
        g.axis[2][c] = finite ? n[c] / la : 0;
    if (known)
        *known = finite;
    return g;
}

inline double along(const double* axis, const Vec4& p) { return axis[0] * p.x + axis[1] * p.y + axis[2] * p.z; }

inline uint64_t hashOf(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

// The first vertex of each cell: an open-addressed table kept at least twice
// as large as the cells found so far, the key's hash picking the first slot.
// Coarse merges have far fewer cells than vertices, and a small table stays
// in the cache.
class CellTable {
public:
    unsigned firstOf(uint64_t key, unsigned v)
    {
        size_t s = slotOf(key);
        if (keys[s] == key)
            return firsts[s];
        if (2 * (used + 1) > keys.size()) {
            grow();
            s = slotOf(key);
        }
        keys[s] = key;
        firsts[s] = v;
        ++used;
        return v;
    }

private:
    static constexpr uint64_t Empty = ~uint64_t(0);
    std::vector<uint64_t> keys = std::vector<uint64_t>(1024, Empty);
    std::vector<unsigned> firsts = std::vector<unsigned>(1024);
    size_t used = 0;

    size_t slotOf(uint64_t key) const
    {
        const size_t mask = keys.size() - 1;
        size_t s = size_t(hashOf(key) >> 20) & mask;
        while (keys[s] != key && keys[s] != Empty)
            s = (s + 1) & mask;
        return s;
    }
    void grow()
    {
        const std::vector<uint64_t> oldKeys = std::move(keys);
        const std::vector<unsigned> oldFirsts = std::move(firsts);
        keys.assign(2 * oldKeys.size(), Empty);
        firsts.assign(keys.size(), 0);
        for (size_t s = 0; s < oldKeys.size(); ++s)
            if (oldKeys[s] != Empty) {
                const size_t t = slotOf(oldKeys[s]);
                keys[t] = oldKeys[s];
                firsts[t] = oldFirsts[s];
            }
    }
};

// Sets out[i] to the first vertex, in vertex order, of the cell of level j
// that holds vertex ids[i] (vertex i without ids; ids ascending). The keys are
// made over ranges of the vertices at once; each cell belongs, by its key's
// hash, to the table of one part, which meets its vertices in vertex order,
// so the first it records is the first of the cell whatever the split.
// `kept` lists the vertices that stand for themselves, in vertex order.
// Returns whether a vertex lay beyond the keys' range.
bool mergeInto(const PolygonMesh& mesh, const MeshCells& g, int j, const unsigned* ids, size_t count, int threads,
               unsigned* out, std::vector<unsigned>& kept)
{
    const double cell = std::ldexp(MeshCellPixels, j - 1);
    const double depthCell = MeshCellDepth * cell;
    const int parts = threadsFor(count, threads);
    struct Bucket {
        std::vector<uint64_t> keys;  // then the cell's first vertex
        std::vector<unsigned> at;    // i
    };
    std::vector<Bucket> buckets(size_t(parts) * size_t(parts));  // range r, part p at r * parts + p
    std::vector<char> beyond(size_t(parts), 0);
    onThreads(parts, [&](int r) {
        size_t first, end;
        rangeOf(count, parts, r, first, end);
        Bucket* own = &buckets[size_t(r) * size_t(parts)];
        for (int p = 0; p < parts; ++p) {
            own[p].keys.reserve((end - first) / size_t(parts) * 5 / 4 + 16);
            own[p].at.reserve((end - first) / size_t(parts) * 5 / 4 + 16);
        }
        // 21 bits across, 21 up, 20 deep (cells beyond that share a key, which
        // only merges more) and whether the vertex faces the eye.
        bool past = false;
        auto index = [&](double x, double low, double size, uint64_t last) {
            const double c = std::floor((x - low) / size);
            if (c >= 0 && c < double(last))
                return uint64_t(c);
            // Past the last cell, a finite coordinate may have neighbours in
            // its coarser cell that lie before it. NaN, infinite and (with a
            // non-finite lowest) negative ones take the last cell in every grid.
            past = past || (c >= double(last) && std::isfinite(c));
            return last;
        };
        for (size_t i = first; i < end; ++i) {
            const MeshVertex& m = mesh.vertices[ids ? ids[i] : i];
            const Vec4& q = m.position;
            const uint64_t facing = along(g.axis[2], m.normal) < 0;
            const uint64_t key = index(along(g.axis[0], q), g.low[0], cell, 2097151) |
                                 index(along(g.axis[1], q), g.low[1], cell, 2097151) << 21 |
                                 index(along(g.axis[2], q), g.low[2], depthCell, 1048575) << 42 | facing << 62;
            Bucket& b = own[(hashOf(key) >> 32) * uint64_t(parts) >> 32];
            b.keys.push_back(key);
            b.at.push_back(unsigned(i));
        }
        beyond[size_t(r)] = past;
    });
    onThreads(parts, [&](int p) {
        CellTable table;
        for (int r = 0; r < parts; ++r) {
            Bucket& b = buckets[size_t(r) * size_t(parts) + size_t(p)];
            for (size_t k = 0; k < b.keys.size(); ++k) {
                const unsigned v = ids ? ids[b.at[k]] : b.at[k];
                b.keys[k] = table.firstOf(b.keys[k], v);
            }
        }
    });
    // Each range writes only its own entries of out, and lists its stand-ins.
    std::vector<std::vector<unsigned>> ownKept(static_cast<size_t>(parts));
    onThreads(parts, [&](int r) {
        for (int p = 0; p < parts; ++p) {
            const Bucket& b = buckets[size_t(r) * size_t(parts) + size_t(p)];
            for (size_t k = 0; k < b.keys.size(); ++k)
                out[b.at[k]] = unsigned(b.keys[k]);
        }
        size_t first, end;
        rangeOf(count, parts, r, first, end);
        for (size_t i = first; i < end; ++i)
            if (out[i] == (ids ? ids[i] : i))
                ownKept[size_t(r)].push_back(out[i]);
    });
    kept.clear();
    for (const std::vector<unsigned>& k : ownKept)
        kept.insert(kept.end(), k.begin(), k.end());
    return std::find(beyond.begin(), beyond.end(), 1) != beyond.end();
}

// The lowest cell coordinate along each axis of the grid, over ranges of the
// vertices at once; a comparison skips a NaN, as fmin does.
void findLowest(const PolygonMesh& mesh, MeshCells& g, int threads)
{
    const size_t n = size_t(mesh.vertexCount);
    const int parts = threadsFor(n, threads);
    std::vector<double> lows(3 * size_t(parts), HUGE_VAL);
    onThreads(parts, [&](int r) {
        size_t first, end;
        rangeOf(n, parts, r, first, end);
        double* low = &lows[3 * size_t(r)];
        for (size_t v = first; v < end; ++v)
            for (int a = 0; a < 3; ++a) {
                const double x = along(g.axis[a], mesh.vertices[v].position);
                low[a] = x < low[a] ? x : low[a];
            }
    });
    for (int a = 0; a < 3; ++a) {
        double low = HUGE_VAL;
        for (int r = 0; r < parts; ++r)
            low = lows[3 * size_t(r) + size_t(a)] < low ? lows[3 * size_t(r) + size_t(a)] : low;
        g.low[a] = std::isfinite(low) ? low : 0;
    }
}

}  // namespace

double meanScreenEdge(const PolygonMesh& mesh)
{
    bool known;
    const MeshCells f = gridOf(screenAxes, &known);
    if (!known || mesh.faceCount <= 0)
        return 0;
    const int step = std::max(1, mesh.faceCount / 65536);
    double sum = 0;
    size_t count = 0;
    for (int i = 0; i < mesh.faceCount; i += step) {
        const Facet& face = mesh.faces[i];
        for (int k = 0; k < face.cornerCount; ++k) {
            const Vec4& p = mesh.vertices[face.corners[k]].position;
            const Vec4& q = mesh.vertices[face.corners[(k + 1) % face.cornerCount]].position;
            const Vec4 d{p.x - q.x, p.y - q.y, p.z - q.z, 0};
            const double u = along(f.axis[0], d), v = along(f.axis[1], d);
            const double length = std::sqrt(u * u + v * v);
            if (std::isfinite(length)) {
                sum += length;
                ++count;
            }
        }
    }
    return count ? sum / double(count) : 0;
}

int meshDetailExponent(double meanEdge, int coarsening)
{
    const int j = (meanEdge > 0 && meanEdge < MeshCellPixels ? 1 : 0) + coarsening;
    return j < 24 ? j : 24;
}

MeshLevel mergeMesh(const PolygonMesh& mesh, const double axes[2][3], int j, int threads)
{
    MeshLevel level;
    level.exponent = j;
    level.cells = gridOf(axes);
    findLowest(mesh, level.cells, threads);
    const size_t n = size_t(mesh.vertexCount);
    level.vertexOf.resize(n);
    level.nests = !mergeInto(mesh, level.cells, j, nullptr, n, threads, level.vertexOf.data(), level.kept);
    return level;
}

bool coarsenMerge(const PolygonMesh& mesh, MeshLevel& level, int j)
{
    if (!level.nests || level.exponent < 1 || j <= level.exponent)
        return false;
    std::vector<unsigned>& kept = level.kept;
    std::vector<unsigned> coarse(kept.size()), coarseKept;
    mergeInto(mesh, level.cells, j, kept.data(), kept.size(), evaluationThreads(), coarse.data(), coarseKept);
    // A vertex's stand-in is a kept vertex before it (or itself): the kept
    // ones take their coarse stand-ins first, the others then look them up.
    std::vector<unsigned>& of = level.vertexOf;
    for (size_t i = 0; i < kept.size(); ++i)
        of[kept[i]] = coarse[i];
    size_t next = 0;
    for (size_t v = 0; v < of.size(); ++v) {
        if (next < kept.size() && kept[next] == v)
            ++next;
        else
            of[v] = of[of[v]];
    }
    kept = std::move(coarseKept);
    std::vector<unsigned>& t = level.triangles;
    size_t m = 0;
    for (size_t i = 0; level.trianglesKnown && i + 2 < t.size(); i += 3) {
        const unsigned a = of[t[i]], b = of[t[i + 1]], d = of[t[i + 2]];
        if (a == b || b == d || a == d)
            continue;
        t[m++] = a, t[m++] = b, t[m++] = d;
    }
    t.resize(m);
    level.exponent = j;
    return true;
}

MeshLevel& meshLevel(PolygonMesh& mesh, int j)
{
    MeshLevel& level = mesh.detailLevel;
    // A drag draws in the grid of the view it started from: its coarser merges
    // then come from the stand-ins alone, and the still picture after the
    // release is merged afresh.
    const bool sameGrid = level.view == detailView || dragCoarsening > 0;
    if (sameGrid && (level.exponent == j || coarsenMerge(mesh, level, j)))
        return level;
    level = MeshLevel();  // its arrays go before the new ones come
    level = mergeMesh(mesh, screenAxes, j, evaluationThreads());
    level.view = detailView;
    return level;
}
