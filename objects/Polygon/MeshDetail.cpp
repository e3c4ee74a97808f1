#include "objects/Polygon/MeshDetail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "objects/Polygon/PolygonMesh.h"
#include "render/LevelOfDetail.h"

namespace {

// The screen's axes in pixels: x and y from screenAxes, the depth towards the
// eye as their cross product, scaled to the same length.
struct ScreenFrame {
    double axis[3][3];
    bool known;
};

ScreenFrame screenFrame()
{
    ScreenFrame f;
    const double* a = screenAxes[0];
    const double* b = screenAxes[1];
    for (int c = 0; c < 3; ++c)
        f.axis[0][c] = a[c], f.axis[1][c] = b[c];
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    f.known = la > 0 && std::isfinite(la);
    for (int c = 0; c < 3; ++c)
        f.axis[2][c] = f.known ? n[c] / la : 0;
    return f;
}

inline double along(const double* axis, const Vec4& p) { return axis[0] * p.x + axis[1] * p.y + axis[2] * p.z; }

}  // namespace

double meanScreenEdge(const PolygonMesh& mesh)
{
    const ScreenFrame f = screenFrame();
    if (!f.known || mesh.faceCount <= 0)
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

const MeshLevel& meshLevel(PolygonMesh& mesh, int j)
{
    MeshLevel& level = mesh.detailLevel;
    if (level.exponent == j && level.view == detailView)
        return level;
    level.exponent = j;
    level.view = detailView;
    const ScreenFrame f = screenFrame();
    const double cell = std::ldexp(MeshCellPixels, j - 1);
    const double depthCell = MeshCellDepth * cell;
    const size_t n = size_t(mesh.vertexCount);
    level.vertexOf.resize(n);
    // Cell coordinates from the lowest of each axis, all three in one pass
    // over the vertices (a large mesh is read from memory, not the cache).
    // A comparison skips a NaN, as fmin does.
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    for (size_t v = 0; v < n; ++v)
        for (int a = 0; a < 3; ++a) {
            const double x = along(f.axis[a], mesh.vertices[v].position);
            low[a] = x < low[a] ? x : low[a];
        }
    for (double& m : low)
        m = std::isfinite(m) ? m : 0;
    // 21 bits across, 21 up, 20 deep (cells beyond that share a key, which
    // only merges more) and whether the vertex faces the eye.
    auto index = [](double x, double low, double size, uint64_t last) {
        const double c = std::floor((x - low) / size);
        return uint64_t(c >= 0 && c < double(last) ? c : double(last));
    };
    // The first vertex of each cell: an open-addressed table kept at least
    // twice as large as the cells found so far, the key's hash picking the
    // first slot. Coarse merges have far fewer cells than vertices, and a
    // small table stays in the cache.
    size_t slots = 1024, used = 0;
    std::vector<uint64_t> keys(slots, ~uint64_t(0));
    std::vector<unsigned> firsts(slots);
    auto slotOf = [&](uint64_t key) {
        size_t s = size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots - 1);
        while (keys[s] != key && keys[s] != ~uint64_t(0))
            s = (s + 1) & (slots - 1);
        return s;
    };
    auto grow = [&] {
        const std::vector<uint64_t> oldKeys = std::move(keys);
        const std::vector<unsigned> oldFirsts = std::move(firsts);
        slots *= 2;
        keys.assign(slots, ~uint64_t(0));
        firsts.assign(slots, 0);
        for (size_t s = 0; s < oldKeys.size(); ++s)
            if (oldKeys[s] != ~uint64_t(0)) {
                const size_t t = slotOf(oldKeys[s]);
                keys[t] = oldKeys[s];
                firsts[t] = oldFirsts[s];
            }
    };
    auto firstOf = [&](uint64_t key, unsigned v) {
        size_t s = slotOf(key);
        if (keys[s] == key)
            return firsts[s];
        if (2 * (used + 1) > slots) {
            grow();
            s = slotOf(key);
        }
        keys[s] = key;
        firsts[s] = v;
        ++used;
        return v;
    };
    for (size_t v = 0; v < n; ++v) {
        const MeshVertex& m = mesh.vertices[v];
        const Vec4& p = m.position;
        const uint64_t facing = along(f.axis[2], m.normal) < 0;
        const uint64_t key = index(along(f.axis[0], p), low[0], cell, 2097151) |
                             index(along(f.axis[1], p), low[1], cell, 2097151) << 21 |
                             index(along(f.axis[2], p), low[2], depthCell, 1048575) << 42 | facing << 62;
        level.vertexOf[v] = firstOf(key, unsigned(v));
    }
    return level;
}
