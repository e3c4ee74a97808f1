#include "objects/Polygon/MeshDetail.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "objects/Polygon/PolygonMesh.h"
#include "render/LevelOfDetail.h"

double meanEdgeLength(const PolygonMesh& mesh)
{
    double sum = 0;
    size_t count = 0;
    for (int f = 0; f < mesh.faceCount; ++f) {
        const Facet& face = mesh.faces[f];
        for (int k = 0; k < face.cornerCount; ++k) {
            const Vec4& a = mesh.vertices[face.corners[k]].position;
            const Vec4& b = mesh.vertices[face.corners[(k + 1) % face.cornerCount]].position;
            const double d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
            if (std::isfinite(d)) {
                sum += d;
                ++count;
            }
        }
    }
    return count ? sum / double(count) : 0;
}

int meshDetailExponent(double meanEdge, double pixels, int coarsening)
{
    if (!(pixels > 0) || !(meanEdge > 0))
        return 0;
    int j = 0;
    while (j < 24 && std::ldexp(meanEdge, j) * pixels <= MaxCellPixels / 2)
        ++j;
    j += j > 0 || coarsening > 0 ? coarsening : 0;
    return j < 24 ? j : 24;
}

const MeshLevel& meshLevel(PolygonMesh& mesh, int j)
{
    auto found = mesh.detailLevels.find(j);
    if (found != mesh.detailLevels.end())
        return found->second;
    MeshLevel& level = mesh.detailLevels[j];
    const double cell = std::ldexp(mesh.detailEdge, j - 1);
    level.vertexOf.resize(size_t(mesh.vertexCount));
    std::unordered_map<uint64_t, unsigned> first;
    first.reserve(size_t(mesh.vertexCount) / 4 + 1);
    for (int v = 0; v < mesh.vertexCount; ++v) {
        const Vec4& p = mesh.vertices[v].position;
        // Cell coordinates from the box's corner, 21 bits each (cells beyond
        // that share a key, which only merges more).
        auto axis = [cell](double x, double low) {
            const double c = std::floor((x - low) / cell);
            return uint64_t(c >= 0 && c < 2097151 ? c : 2097151);
        };
        const uint64_t key = axis(p.x, mesh.xMin) | axis(p.y, mesh.yMin) << 21 | axis(p.z, mesh.zMin) << 42;
        level.vertexOf[size_t(v)] = first.emplace(key, unsigned(v)).first->second;
    }
    return level;
}
