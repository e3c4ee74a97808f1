#include <GL/gl.h>

#include <cstddef>
#include <vector>

#include "base/RangeThreads.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Stripes.h"
#include "objects/LevelOfDetail.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/SampleDrawing.h"

// The drawing operations of the polygon mesh; reading and topology are in PolygonMesh.cpp.
// Faces are drawn as the triangles OpenGL splits a polygon into, (i+1, i+2, 0),
// with vertex arrays: the vertex table's own positions and normals where the
// vertices are shared, arrays gathered into reused storage where they are not.

namespace {

std::vector<unsigned> indices;
std::vector<float> positions, normals, stripes, colours;
std::vector<char> degenerate;

// Corner k of the face, in stored order or reversed.
inline unsigned corner(const Facet& face, int k, bool reversed)
{
    return unsigned(face.corners[reversed ? face.cornerCount - 1 - k : k]);
}

// The fan (i+1, i+2, 0) of a polygon; with a merge, the corners are replaced
// by the vertices that stand for them, and triangles that collapse are left out.
void addFan(std::vector<unsigned>& indices, const unsigned* c, int n, const unsigned* merge = nullptr)
{
    for (int i = 0; i + 2 < n; ++i) {
        unsigned a = c[i + 1], b = c[i + 2], d = c[0];
        if (merge) {
            a = merge[a], b = merge[b], d = merge[d];
            if (a == b || b == d || a == d)
                continue;
        }
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(d);
    }
}

// Indices of every face, in face order, made over ranges of the faces at once:
// add(face, to) appends a face's indices to its range's own list.
template <class Add>
void addPerFace(const PolygonMesh& mesh, std::vector<unsigned>& out, const Add& add)
{
    const size_t count = size_t(mesh.faceCount);
    const int parts = threadsFor(count, evaluationThreads());
    std::vector<std::vector<unsigned>> later(size_t(parts - 1));
    onThreads(parts, [&](int r) {
        std::vector<unsigned>& to = r == 0 ? out : later[size_t(r - 1)];
        to.clear();
        size_t first, end;
        rangeOf(count, parts, r, first, end);
        for (size_t f = first; f < end; ++f)
            add(mesh.faces[f], to);
    });
    for (const std::vector<unsigned>& piece : later)
        out.insert(out.end(), piece.begin(), piece.end());
}

// The fans of every face, in face order.
void addFaceFans(const PolygonMesh& mesh, bool reversed, const unsigned* merge, std::vector<unsigned>& out)
{
    addPerFace(mesh, out, [&](const Facet& face, std::vector<unsigned>& to) {
        unsigned c[MaxSide];
        for (int k = 0; k < face.cornerCount; ++k)
            c[k] = corner(face, k, reversed);
        addFan(to, c, face.cornerCount, merge);
    });
}

void put3(std::vector<float>& to, double x, double y, double z)
{
    to.push_back(float(x));
    to.push_back(float(y));
    to.push_back(float(z));
}

// The vertex table as a vertex (and normal) array, four doubles per position.
void pointAtVertices(const MeshVertex* vertices, bool withNormals)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_DOUBLE, sizeof(MeshVertex), &vertices[0].position.x);
    if (withNormals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_DOUBLE, sizeof(MeshVertex), &vertices[0].normal.x);
    }
}

}  // namespace

int PolygonMesh::detailExponent()
{
    if (!(pixelsPerUnit > 0))
        return 0;
    if (detailEdgeView != detailView) {
        detailEdge = meanScreenEdge(*this);
        detailEdgeView = detailView;
    }
    return meshDetailExponent(detailEdge, dragCoarsening);
}

bool PolygonMesh::detailChanged()
{
    if (drawnDetail < 0)
        return false;
    const int j = detailExponent();
    // A merge belongs to the view it was made in.
    return j != drawnDetail || (j > 0 && drawnView != detailView);
}

// The merge for this frame's detail, null at full detail.
static MeshLevel* levelFor(PolygonMesh& mesh)
{
    mesh.drawnDetail = mesh.detailExponent();
    mesh.drawnView = detailView;
    return mesh.drawnDetail > 0 ? &meshLevel(mesh, mesh.drawnDetail) : nullptr;
}

static const unsigned* mergeFor(PolygonMesh& mesh)
{
    const MeshLevel* level = levelFor(mesh);
    return level ? level->vertexOf.data() : nullptr;
}

void PolygonMesh::drawSurface(bool smooth)
{
    if (!prepared) {
        prepared = 1;
        prepare();
    }
    if (faceCount <= 0 || !vertices)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    // A flipped mesh shows its other side: corners in reverse order.
    const bool reversed = normalFlipped;
    unsigned c[MaxSide];
    if (smooth) {
        // A merge keeps its triangles: a coarser merge of the view derives its own from them.
        MeshLevel* level = levelFor(*this);
        std::vector<unsigned>& triangles = level ? level->triangles : indices;
        if (!level || !level->trianglesKnown || level->trianglesReversed != reversed) {
            addFaceFans(*this, reversed, level ? level->vertexOf.data() : nullptr, triangles);
            if (level) {
                level->trianglesKnown = true;
                level->trianglesReversed = reversed;
            }
        }
        gridTrianglesDrawn += triangles.size() / 3;
        meshTrianglesDrawn += triangles.size() / 3;
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        pointAtVertices(vertices, true);
        if (!triangles.empty())
            glDrawElements(GL_TRIANGLES, GLsizei(triangles.size()), GL_UNSIGNED_INT, triangles.data());
        glPopClientAttrib();
    } else {
        // Face normals: every triangle's corners carry their face's normal
        // (always at full detail, whatever the frame's detail).
        drawnDetail = detailExponent();
        drawnView = detailView;
        positions.clear();
        normals.clear();
        for (int f = 0; f < faceCount; ++f) {
            const Facet& face = faces[f];
            if (face.cornerCount < 3)
                continue;
            for (int k = 0; k < face.cornerCount; ++k)
                c[k] = corner(face, k, reversed);
            const Vec4 n = faceNormal(f);
            for (int i = 0; i + 2 < face.cornerCount; ++i)
                for (unsigned v : {c[i + 1], c[i + 2], c[0]}) {
                    const Vec4& p = vertices[v].position;
                    put3(positions, p.x, p.y, p.z);
                    put3(normals, n.x, n.y, n.z);
                }
        }
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glNormalPointer(GL_FLOAT, 0, normals.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(positions.size() / 3));
        glPopClientAttrib();
    }
    glPopAttrib();
}

// Edges shared by two faces are drawn twice.
void PolygonMesh::drawMesh()
{
    if (faceCount <= 0 || !vertices)
        return;
    const unsigned* merge = mergeFor(*this);
    addPerFace(*this, indices, [&](const Facet& face, std::vector<unsigned>& to) {
        const int n = face.cornerCount;
        for (int k = 0; k < n; ++k) {
            unsigned a = unsigned(face.corners[k]), b = unsigned(face.corners[(k + 1) % n]);
            if (merge && (a = merge[a]) == (b = merge[b]))
                continue;
            to.push_back(a);
            to.push_back(b);
        }
    });
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    pointAtVertices(vertices, false);
    if (!indices.empty())
        glDrawElements(GL_LINES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    glPopClientAttrib();
}

// Stripes use the stored corner order whether or not the normals are flipped.
// A face of more corners than a stripe polygon takes is cut into a fan of
// pieces around corner 0, each the first corner and the next run of up to 39,
// and a piece with a degenerate corner is left out (a face as a whole otherwise).
void PolygonMesh::drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    if (faceCount <= 0 || !vertices)
        return;
    // Every vertex's stripe coordinate, over ranges of the vertices at once.
    const size_t count = size_t(vertexCount);
    positions.resize(3 * count);
    normals.resize(3 * count);
    stripes.resize(count);
    degenerate.resize(count);
    const int parts = threadsFor(count, evaluationThreads());
    onThreads(parts, [&](int r) {
        size_t first, end;
        rangeOf(count, parts, r, first, end);
        for (size_t v = first; v < end; ++v) {
            const MeshVertex& m = vertices[v];
            float* p = &positions[3 * v];
            float* n = &normals[3 * v];
            p[0] = float(m.position.x), p[1] = float(m.position.y), p[2] = float(m.position.z);
            n[0] = float(m.normal.x), n[1] = float(m.normal.y), n[2] = float(m.normal.z);
            degenerate[v] =
                !stripeCoordinate(&m.position, &m.normal, lightPoint, lightDirection, spacing, mode, &stripes[v]);
        }
    });
    const unsigned* merge = mergeFor(*this);
    addPerFace(*this, indices, [&](const Facet& face, std::vector<unsigned>& to) {
        const int n = face.cornerCount < MaxSide ? face.cornerCount : MaxSide;
        unsigned piece[MaxStripeCorners];
        auto add = [&](int first, int count) {
            int m = 0;
            if (first > 0)
                piece[m++] = corner(face, 0, false);
            for (int k = first; k < n && m < count; ++k)
                piece[m++] = corner(face, k, false);
            for (int k = 0; k < m; ++k)
                if (degenerate[piece[k]] || (merge && degenerate[merge[piece[k]]]))
                    return;
            addFan(to, piece, m, merge);
        };
        if (n <= MaxStripeCorners)
            add(0, n);
        else
            for (int start = 1; start < n - 1; start += MaxStripeCorners - 2)
                add(start, MaxStripeCorners);
    });
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_1D);
    drawTriangles({positions.data(), normals.data(), nullptr, stripes.data(), indices.data(), indices.size()});
    meshTrianglesDrawn += indices.size() / 3;
    glPopAttrib();
}

// Every vertex (the merged ones stand for theirs), the faces as drawSurface fans them.
void PolygonMesh::gatherField(const SurfaceField& field, FieldMesh& out)
{
    out.clear();
    if (faceCount <= 0 || !vertices)
        return;
    for (int v = 0; v < vertexCount; ++v) {
        const MeshVertex& m = vertices[v];
        const SamplePoint p{m.position.x, m.position.y, m.position.z};
        const SampleNormal n{m.normal.x, m.normal.y, m.normal.z};
        out.add(p.x, p.y, p.z, n.x, n.y, n.z,
                field.value(p, n, vertexCurvatures ? &vertexCurvatures[v] : nullptr, normalFlipped));
    }
    addFaceFans(*this, normalFlipped, mergeFor(*this), out.triangles);
}

// The estimated curvature as colours at the vertices, unlit, as the patches'
// maps; a vertex without an estimate is mid-scale.
void PolygonMesh::drawCurvature(int kind)
{
    if (faceCount <= 0 || !vertices || !vertexCurvatures)
        return;
    const bool negate = normalFlipped && changesSignWithNormal(kind);
    colours.resize(3 * size_t(vertexCount));
    for (int v = 0; v < vertexCount; ++v) {
        const double value = curvatureValue(vertexCurvatures, v, kind);
        const float* c = curvatureColour(negate ? -value : value);
        colours[3 * size_t(v)] = c[0];
        colours[3 * size_t(v) + 1] = c[1];
        colours[3 * size_t(v) + 2] = c[2];
    }
    const unsigned* merge = mergeFor(*this);
    addFaceFans(*this, false, merge, indices);
    gridTrianglesDrawn += indices.size() / 3;
    meshTrianglesDrawn += indices.size() / 3;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    pointAtVertices(vertices, false);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, colours.data());
    if (!indices.empty())
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    glPopClientAttrib();
    glPopAttrib();
}
