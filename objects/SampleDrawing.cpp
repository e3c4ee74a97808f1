/*
 * Draws or gathers a patch's sample grid, thinned to every k-th sample, as a surface, a curvature
 * map, needles or stripes. The coarse grid's vertices are copied into flat arrays in one fixed
 * order, and the triangle indices refer to that order. Index lists for surfaces and maps come from
 * a cache; those for stripes are made per call, because they depend on the samples. The immediate
 * drawing functions share scratch arrays, so a call overwrites what the last one left, while
 * batches and fields are filled in the caller's own storage.
 */
#include "objects/SampleDrawing.h"

#include <GL/gl.h>

#include <cmath>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "interrogation/ColourScale.h"
#include "interrogation/Needles.h"
#include "interrogation/Stripes.h"
#include "objects/TriBezier.h"

size_t gridTrianglesDrawn = 0;
size_t meshTrianglesDrawn = 0;

namespace {

// Arrays reused by every call: they grow to the largest patch drawn and stay.
std::vector<float> positions, normals, colours, stripes;
std::vector<unsigned> indices;
// One flag per coarse vertex, set where stripeCoordinate fails. Its stripes entry is then not
// used, since drawGridStripes leaves out the polygons that touch it.
std::vector<char> degenerate;

// Position of sample (r, c) of the coarse grid M in the gathered arrays.
inline unsigned quadVertex(int M, int s, int t) { return unsigned(s * (M + 1) + t); }
inline unsigned triVertex(int M, int r, int c) { return unsigned(triIndex(r, c, M)); }

size_t vertexCount(bool triangular, int M)
{
    return triangular ? (size_t(M) + 1) * (size_t(M) + 2) / 2 : (size_t(M) + 1) * (size_t(M) + 1);
}

// Sample of the full grid behind vertex (a, b) of the coarse grid.
inline size_t sampleOf(const SampleGrid& g, int k, int a, int b)
{
    // The coarse indices are scaled by k before the full grid's row length applies: with N = 8 and
    // k = 2, tensor-product vertex (1, 3) is sample 1 * 2 * 9 + 3 * 2 = 24.
    return g.triangular ? size_t(triIndex(a * k, b * k, g.N)) : size_t(a) * k * (size_t(g.N) + 1) + size_t(b) * k;
}

// Calls f(vertex, sample) for every vertex of the coarse grid, in vertex order.
template <class F>
void forEachVertex(const SampleGrid& g, int k, F f)
{
    // k must be at least 1 and divide N: with N = 10 and k = 4, M would be 2 and the last row
    // would be sample row 8, short of the edge. The running v has to agree with quadVertex and
    // triVertex, since the triangles find the gathered vertices by those.
    const int M = g.N / k;
    unsigned v = 0;
    for (int a = 0; a <= M; ++a)
        for (int b = 0; b <= (g.triangular ? M - a : M); ++b, ++v)
            f(v, sampleOf(g, k, a, b));
}

inline void put3(std::vector<float>& to, unsigned v, double x, double y, double z)
{
    to[3 * size_t(v)] = float(x);
    to[3 * size_t(v) + 1] = float(y);
    to[3 * size_t(v) + 2] = float(z);
}

void gatherPositions(const SampleGrid& g, int k, bool withNormals)
{
    const size_t n = vertexCount(g.triangular, g.N / k);
    positions.resize(3 * n);
    if (withNormals)
        normals.resize(3 * n);
    forEachVertex(g, k, [&](unsigned v, size_t i) {
        put3(positions, v, g.points[i].x, g.points[i].y, g.points[i].z);
        if (withNormals)
            put3(normals, v, g.normals[i].x, g.normals[i].y, g.normals[i].z);
    });
}

// The triangles of a strip of `count` vertices as OpenGL draws it, last
// vertex provoking: even ones (i, i+1, i+2), odd ones (i+1, i, i+2).
void addTriangleStrip(std::vector<unsigned>& out, const unsigned* strip, int count)
{
    for (int i = 0; i + 2 < count; ++i) {
        const int odd = i & 1;
        out.push_back(strip[i + odd]);
        out.push_back(strip[i + 1 - odd]);
        out.push_back(strip[i + 2]);
    }
}

// A quadrilateral strip's quad i (vertices i, i+1, i+2, i+3) as OpenGL splits
// it: (i+2, i, i+3) and (i, i+1, i+3), the last vertex provoking both.
void addQuadStrip(std::vector<unsigned>& out, const unsigned* strip, int count)
{
    for (int i = 0; i + 3 < count; i += 2) {
        const unsigned q[6] = {strip[i + 2], strip[i], strip[i + 3], strip[i], strip[i + 1], strip[i + 3]};
        out.insert(out.end(), q, q + 6);
    }
}

// The triangles of the surface's strips on the coarse grid M (see TriBezier and
// QuadBezier drawSurface): `flipped` takes each pair of a strip the other way.
std::vector<unsigned> gridTriangles(bool triangular, int M, bool flipped)
{
    std::vector<unsigned> out, strip;
    if (!triangular) {
        for (int s = 0; s < M; ++s) {
            strip.clear();
            for (int t = 0; t <= M; ++t) {
                // For M = 2 and s = 0 the strip is 0, 3, 1, 4, 2, 5, and its first quad becomes
                // (1, 0, 4) and (0, 3, 4). Flipped, it starts 3, 0, 4, 1 and gives (4, 3, 1) and
                // (3, 0, 1): the winding turns round, and the quad is also split along its other
                // diagonal.
                unsigned a = quadVertex(M, s, t), b = quadVertex(M, s + 1, t);
                strip.push_back(flipped ? b : a);
                strip.push_back(flipped ? a : b);
            }
            addQuadStrip(out, strip.data(), int(strip.size()));
        }
        return out;
    }
    // Strip s runs between the lines r + c = M - s - 1 and r + c = M - s, closed by the one extra
    // vertex of the longer line. Its 2(M - s) + 1 vertices make 2(M - s) - 1 triangles; for M = 2
    // that is 3 + 1 = 4, or M * M in all.
    for (int s = 0; s < M; ++s) {
        strip.clear();
        for (int c = 0; c < M - s; ++c) {
            unsigned lower = triVertex(M, M - s - c - 1, c), upper = triVertex(M, M - s - c, c);
            strip.push_back(flipped ? upper : lower);
            strip.push_back(flipped ? lower : upper);
        }
        strip.push_back(triVertex(M, 0, M - s));
        addTriangleStrip(out, strip.data(), int(strip.size()));
    }
    return out;
}

// Shared by every patch of the same grid size and order.
const std::vector<unsigned>& cachedTriangles(bool triangular, int M, bool flipped)
{
    // The number beside M in the key is 0 to 3, one value for each pairing of the two flags.
    // References handed out stay valid as the cache grows, because a std::map does not move its
    // elements on insertion.
    static std::map<std::pair<int, int>, std::vector<unsigned>> cache;
    auto key = std::make_pair(M, (triangular ? 2 : 0) + (flipped ? 1 : 0));
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, gridTriangles(triangular, M, flipped)).first;
    return found->second;
}

// A polygon as OpenGL splits it: (i+1, i+2, 0), so that corner 0, the
// polygon's provoking vertex, comes last.
void addPolygon(std::vector<unsigned>& out, const unsigned* corners, int count)
{
    for (int i = 0; i + 2 < count; ++i) {
        out.push_back(corners[i + 1]);
        out.push_back(corners[i + 2]);
        out.push_back(corners[0]);
    }
}

}  // namespace

void drawTriangles(const TriangleArrays& a)
{
    if (a.indexCount == 0)
        return;
    gridTrianglesDrawn += a.indexCount / 3;
    // Saves the client array state, so that the enables and pointers below do not reach later
    // drawing. An array given as null is left as the caller had it, not switched off.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, a.positions);
    if (a.normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, a.normals);
    }
    if (a.colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, a.colours);
    }
    if (a.stripes) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(1, GL_FLOAT, 0, a.stripes);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(a.indexCount), GL_UNSIGNED_INT, a.indices);
    glPopClientAttrib();
    // A colour array leaves the current colour undefined; the last colour set
    // by immediate-mode drawing was the last vertex's, as it is here.
    if (a.colours)
        glColor3fv(a.colours + (a.indices[a.indexCount - 1] * 3));
}

void drawGridSurface(const SampleGrid& g, int k, bool flipped)
{
    gatherPositions(g, k, true);
    const std::vector<unsigned>& triangles = cachedTriangles(g.triangular, g.N / k, flipped);
    drawTriangles({positions.data(), normals.data(), nullptr, nullptr, triangles.data(), triangles.size()});
    // Immediate mode left the last vertex's normal current.
    if (!triangles.empty())
        glNormal3fv(normals.data() + 3 * size_t(triangles.back()));
}

void addGridSurface(const SampleGrid& g, int k, bool flipped, SurfaceBatch& batch)
{
    // Vertices of earlier patches come first, so both the places written here and the cached
    // indices, which count from 0, are shifted by this.
    const unsigned first = unsigned(batch.vertices());
    const size_t n = vertexCount(g.triangular, g.N / k);
    batch.positions.resize(batch.positions.size() + 3 * n);
    batch.normals.resize(batch.normals.size() + 3 * n);
    forEachVertex(g, k, [&](unsigned v, size_t i) {
        put3(batch.positions, first + v, g.points[i].x, g.points[i].y, g.points[i].z);
        put3(batch.normals, first + v, g.normals[i].x, g.normals[i].y, g.normals[i].z);
    });
    for (unsigned v : cachedTriangles(g.triangular, g.N / k, flipped))
        batch.indices.push_back(first + v);
}

void drawSurfaceBatch(SurfaceBatch& batch)
{
    if (!batch.indices.empty()) {
        drawTriangles({batch.positions.data(), batch.normals.data(), nullptr, nullptr, batch.indices.data(),
                       batch.indices.size()});
        glNormal3fv(batch.normals.data() + 3 * size_t(batch.indices.back()));
    }
    batch.positions.clear();
    batch.normals.clear();
    batch.indices.clear();
}

void gatherGridField(const SampleGrid& g, int k, bool flipped, const SurfaceField& field, FieldMesh& out)
{
    // The cached indices are assigned without an offset, so earlier vertices have to go first.
    out.clear();
    forEachVertex(g, k, [&](unsigned, size_t i) {
        const SamplePoint& p = g.points[i];
        const SampleNormal& n = g.normals[i];
        out.add(p.x, p.y, p.z, n.x, n.y, n.z, field.value(p, n, g.curvatures ? &g.curvatures[i] : nullptr, flipped));
    });
    const std::vector<unsigned>& triangles = cachedTriangles(g.triangular, g.N / k, flipped);
    out.triangles.assign(triangles.begin(), triangles.end());
}

void drawGridCurvature(const SampleGrid& g, int k, int kind, bool negate)
{
    gatherPositions(g, k, false);
    colours.resize(positions.size());
    forEachVertex(g, k, [&](unsigned v, size_t i) {
        double value = curvatureValue(g.curvatures, int(i), kind);
        if (negate)
            value = -value;
        const float* c = curvatureColour(value);
        put3(colours, v, c[0], c[1], c[2]);
    });
    // The map's strips run as the surface's: tensor-product ones unflipped,
    // triangular ones the other way round.
    const std::vector<unsigned>& triangles = cachedTriangles(g.triangular, g.N / k, g.triangular);
    drawTriangles({positions.data(), nullptr, colours.data(), nullptr, triangles.data(), triangles.size()});
}

void drawGridNeedles(const SampleGrid& g, int k, int kind, double scale)
{
    positions.clear();
    colours.clear();
    forEachVertex(g, k, [&](unsigned, size_t i) {
        float ends[6];
        const double value = curvatureValue(g.curvatures, int(i), kind);
        const Vec4 point = asPoint(g.points[i]), normal = asDirection(g.normals[i]);
        // The return skips this vertex and the loop goes on. Positions and colours grow together,
        // two vertices a needle, and so stay in step.
        if (!needleEnds(&point, &normal, value, scale, ends))
            return;
        positions.insert(positions.end(), ends, ends + 6);
        const float* c = curvatureColour(value);
        colours.insert(colours.end(), c, c + 3);
        colours.insert(colours.end(), c, c + 3);
    });
    // With no needle there is no last colour for the glColor3fv at the end to read. That call is
    // needed because drawing from a colour array leaves the current colour undefined.
    if (positions.empty())
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glColorPointer(3, GL_FLOAT, 0, colours.data());
    glDrawArrays(GL_LINES, 0, GLsizei(positions.size() / 3));
    glPopClientAttrib();
    glColor3fv(colours.data() + colours.size() - 3);
}

void drawGridStripes(const SampleGrid& g, int k, bool flipped, const Vec4* lightPoint, const Vec4* lightDirection,
                     double spacing, int mode)
{
    gatherPositions(g, k, true);
    const size_t n = positions.size() / 3;
    stripes.resize(n);
    degenerate.resize(n);
    forEachVertex(g, k, [&](unsigned v, size_t i) {
        const Vec4 point = asPoint(g.points[i]), normal = asDirection(g.normals[i]);
        degenerate[v] = !stripeCoordinate(&point, &normal, lightPoint, lightDirection, spacing, mode, &stripes[v]);
    });
    const int M = g.N / k;
    indices.clear();
    auto polygon = [&](std::initializer_list<unsigned> corners) {
        unsigned c[4];
        int count = 0;
        for (unsigned v : corners) {
            if (degenerate[v])
                return;
            c[count++] = v;
        }
        // Reversing (a, b, c, d) makes addPolygon give (c, b, d) and (b, a, d) in place of (b, c,
        // a) and (c, d, a): opposite winding, the other diagonal, and d as the provoking vertex.
        if (flipped)
            std::reverse(c, c + count);
        addPolygon(indices, c, count);
    };
    if (g.triangular) {
        // These triangles have two corners on the line r + c = M - s and one on the next line in.
        // The second pair of loops fills the gaps between them; for M = 2 the two passes give 3
        // and 1 triangles.
        for (int s = 0; s < M; ++s)
            for (int c = 0; c < M - s; ++c) {
                const int r = M - s - c;
                polygon({triVertex(M, r - 1, c + 1), triVertex(M, r - 1, c), triVertex(M, r, c)});
            }
        for (int s = 0; s < M - 1; ++s)
            for (int c = 0; c < M - s - 1; ++c) {
                const int r = M - s - c - 1;
                polygon({triVertex(M, r - 1, c + 1), triVertex(M, r, c), triVertex(M, r, c + 1)});
            }
    } else {
        for (int s = 0; s < M; ++s)
            for (int t = 0; t < M; ++t)
                polygon({quadVertex(M, s + 1, t), quadVertex(M, s + 1, t + 1), quadVertex(M, s, t + 1),
                         quadVertex(M, s, t)});
    }
    // The stripe coordinate is used as a 1D texture coordinate, so the texture must be bound
    // before the call. Texturing is switched off again afterwards, but lighting stays on.
    glEnable(GL_TEXTURE_1D);
    glEnable(GL_LIGHTING);
    drawTriangles({positions.data(), normals.data(), nullptr, stripes.data(), indices.data(), indices.size()});
    glDisable(GL_TEXTURE_1D);
}
