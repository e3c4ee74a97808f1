#pragma once

#include <cstdio>
#include <vector>

#include "objects/Object.h"
#include "objects/Polygon/MeshDetail.h"

constexpr int MaxSide = 50;  // corners per face (MAXSIDE)

// Incidence lists and corner lists are parts of tables that the mesh owns, sized
// to what the faces really have. Kept small: a mesh of millions of vertices
// holds these once each.
struct MeshVertex {
    Vec4 position{0, 0, 0, 1};  // w = 1
    Vec4 normal{0, 0, 0, 0};    // unit vertex normal
    int incidenceCount = 0;
    int firstIncidence = 0;  // its incidences' place in the mesh's incidence tables
    unsigned char boundary = 0;  // the incident faces do not close into one fan
    unsigned char hasFaces = 0;
};

struct Facet {
    int* corners = nullptr;  // vertex indices; their order is the face's orientation
    int cornerCount = 0;     // 0 .. MaxSide
};

// Polygon mesh (kind 1): faces of up to MaxSide corners with incidence fans and normals.
class PolygonMesh : public Object {
public:
    MeshVertex* vertices = nullptr;
    Facet* faces = nullptr;
    int vertexCount = 0;
    int faceCount = 0;
    int prepared = 0;
    // Level of detail (MeshDetail): the mean screen edge of the view
    // `detailEdgeView`; the last merge; the exponent last drawn and its view.
    double detailEdge = 0;
    int detailEdgeView = -1;
    MeshLevel detailLevel;
    int drawnDetail = -1;
    int drawnView = -1;
    // The detail exponent for the current frame (objects/LevelOfDetail).
    int detailExponent();
    // The drawing recorded last has another detail than the current frame wants.
    bool detailChanged();
    // The tables behind the lists: every face's corners, face after face, and
    // every vertex's incidences, vertex after vertex (the face of each, and
    // the vertex's corner position in that face).
    int* cornerTable = nullptr;
    // The corner table when a reader's own table was handed over (cornerTable
    // then points into it).
    std::vector<int> cornerStore;
    int* incidenceFaceTable = nullptr;
    unsigned char* incidenceCornerTable = nullptr;
    const int* incidentFaces(const MeshVertex& v) const { return incidenceFaceTable + v.firstIncidence; }
    const unsigned char* incidentCorners(const MeshVertex& v) const
    {
        return incidenceCornerTable + v.firstIncidence;
    }
    // Estimated curvature at every vertex (objects/Polygon/MeshCurvature), for
    // the unflipped normals, and the unit direction of the larger principal
    // curvature, three floats a vertex; null until computeCurvatures.
    CurvatureRecord* vertexCurvatures = nullptr;
    float* maxDirections = nullptr;
    bool curvaturesTracked = false;  // the tracked range holds them (trackCurvatures)

    ~PolygonMesh() override { PolygonMesh::release(); }

    // 0, or 1 when the rest of the file cannot hold the body it declares (said on
    // standard output; nothing is kept and the loader stops there).
    int read(std::FILE* stream);
    // Both on `threads` threads (0: evaluationThreads()), with the results of
    // one; the normals are summed over the incidences that buildTopology made.
    // `warn`: the non-manifold warning is printed (not when the incidences are
    // made again for the curvature estimate).
    void buildTopology(int threads = 0, bool warn = true);
    // Frees the incidence tables (the vertices keep their flags): an imported
    // mesh needs them only for its normals and, when asked for, its curvature,
    // which makes them again for the while.
    void releaseIncidences();
    void computeNormals(int threads = 0);
    // The cross product of face f's edges at its second corner (towards the
    // third and the first): its normal's direction, unflipped, for a face of
    // 3 or more corners.
    Vec4 faceCross(int f) const;
    // Face f's unit normal as shown (flipped with the mesh), (1, 0, 0) for a face
    // of fewer than 3 corners; made when asked for, not stored.
    Vec4 faceNormal(int f) const;
    // The vertices' curvature estimates, after the normals. Not part of the
    // reading: the first use asks for them (ensureMeshCurvatures).
    void computeCurvatures(int threads = 0);
    // Widens the tracked curvature range by every vertex's estimate, as the
    // evaluation of a patch does by its samples.
    void trackCurvatures();

    // The box of the first `count` vertices, on `threads` threads.
    void extendBoxInParts(int count, int threads);

    void drawSurface(bool smooth) override;
    void drawMesh() override;
    void drawCurvature(int kind) override;
    void gatherField(const SurfaceField& field, FieldMesh& out) override;
    void drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode) override;
    void drawNeedles(int, double) override {}
    void flipNormal() override;
    void release() override;
    void evaluate(int) override {}
    void prepare() override {}
};
