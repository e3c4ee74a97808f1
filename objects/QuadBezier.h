#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/PatchOrigin.h"
#include "objects/Object.h"
#include "objects/SampleDrawing.h"
#include "objects/TrimRegion.h"

// Tensor-product Bezier patch of degree (d1, d2) (kinds 4, 5, 8, 10), sampled by
// repeated midpoint subdivision.
//
// Control point P(i, j) (i along u, j along v) is at i(d2 + 1) + j; sample (s, t)
// at u = s/N, v = t/N is at s(N + 1) + t of the sample arrays.

// The subdivision grid: (N d1 + 1) columns along u by (N d2 + 1) rows along v,
// point (x, y) at y * columns + x. Sizes are size_t: N d1 may not fit an int.
struct QuadGrid {
    Vec4* points;
    size_t columns;  // N d1 + 1
    size_t rows;     // N d2 + 1
};

// Allocates the grid of a (d1, d2) net at N = 2^level and puts P(i, j) at (i N, j N).
// Ends the program as out of memory when the grid cannot exist.
QuadGrid makeQuadGrid(const Vec4* net, int d1, int d2, int level);
// Midpoint subdivision in place, `level` passes (v, then u in each): afterwards
// sub-patch (s, t) has its net in columns s d1 ... (s + 1) d1, rows t d2 ... (t + 1) d2.
void subdivideQuadGrid(QuadGrid& grid, int d1, int d2, int level);

// What the samples of one patch are computed from: the control net relative
// to the patch's own origin and its subdivided grid.
struct QuadSampling {
    Vec4* net;  // the control net minus origin.centre (shiftNet)
    int d1, d2, N;
    QuadGrid grid;  // `net` subdivided into N x N sub-patches
    PatchOrigin origin;
    double planeFactor;  // tangentPlaneFactor for the grid points
    Vec4 partialError;   // bound on the de Casteljau points of the limit path
};
// Ends the program as out of memory when the grid cannot exist.
QuadSampling prepareQuadSampling(const Vec4* controlPoints, int d1, int d2, int level);
void releaseQuadSampling(QuadSampling& sampling);

// Point, unit normal (along dS/du x dS/dv) and curvature of sample (s, t):
// from the sub-net at the sample, or, where its tangent plane is lost, as the
// limits from inside the patch.
void quadSampleFrame(const QuadSampling& sampling, int s, int t, Vec4* point, Vec4* normal,
                     CurvatureRecord* record);

// Normal and curvature at (u, v) as their limits along the ray from there
// towards the middle of the domain (evaluateCurvatureLimit), from the control
// net relative to the patch's own origin (shiftNet) and the error bound of
// the de Casteljau points formed from it (homogeneousPointError, d1 + d2 steps).
void quadLimitAt(const Vec4* shiftedNet, int d1, int d2, const Vec4& pointError, double u, double v, RangeUse use,
                 Vec4* normal, CurvatureRecord& record);

// The (e1, e2) net evaluated at (u, v) by de Casteljau, rows (v) first, then the
// column of their results (u). `row` and `column` hold e2 + 1 and e1 + 1 points.
void quadDeCasteljau(const Vec4* net, int e1, int e2, double u, double v, Vec4* row, Vec4* column, Vec4* out);

class QuadBezier : public Bezier {
public:
    int degreeU = 0;  // d1
    int degreeV = 0;  // d2
    int normalDegreeU = 0, normalDegreeV = 0;  // e1, e2, kind 10 only

    // Trimming, for patches of an imported face that its boundary crosses (null
    // for every patch of a scene file): the face's region, shared by its
    // patches, and where this patch lies in it. evaluate fills sampleTrim with
    // each sample's signed distance from the boundary (< 0: outside the face,
    // no needle, not in the curvature range), and the triangles of the part
    // inside, cut along the boundary (objects/TrimCut): what is drawn and read.
    std::shared_ptr<const TrimRegion> trimRegion;
    TrimWindow trimWindow{0, 1, 0, 1};
    double* sampleTrim = nullptr;  // one per sample, as the other sample arrays
    // Three vertices a triangle, counter-clockwise in (u, v): a sample index
    // below sampleCount(), else sampleCount() + the index of a cut vertex.
    std::vector<unsigned> trimTriangles;
    // The cut vertices: (u, v), and the point, unit normal and curvature
    // evaluated on the patch there.
    std::vector<TrimPoint> cutParameters;
    std::vector<SamplePoint> cutPoints;
    std::vector<SampleNormal> cutNormals;
    std::vector<CurvatureRecord> cutCurvatures;

    // Its own arrays (the trim's too) go with it, as for every object.
    ~QuadBezier() override { QuadBezier::release(); }

    // 0, or 1 when the rest of the file cannot hold the nets the degrees declare
    // (said on standard output; nothing is read and the loader stops there).
    int read(std::FILE* stream, bool square, bool rational, bool withNormalPatch);

    void drawSurface(bool smooth) override;
    void drawMesh() override;
    void drawCurvature(int kind) override;
    void gatherField(const SurfaceField& field, FieldMesh& out) override;
    void drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode) override;
    void drawNeedles(int kind, double scale) override;
    void flipNormal() override;
    void evaluate(int level) override;
    void prepare() override {}
    void release() override;

    SampleGrid gridOfSamples() const { return SampleGrid{false, resolution, samplePoints, sampleNormals, sampleCurvatures}; }
    size_t sampleCount() const { return (size_t(resolution) + 1) * (size_t(resolution) + 1); }
    size_t sampleIndex(int s, int t) const { return size_t(s) * (size_t(resolution) + 1) + size_t(t); }
    // The sample is drawn: inside the face, or the patch is not trimmed.
    bool sampleKept(size_t i) const { return !sampleTrim || sampleTrim[i] >= 0.0; }
    // Every sample of a side (0 v = 0, 1 u = 1, 2 v = 1, 3 u = 0) is kept:
    // the side is an edge of the surface shown, not one cut away by a trim.
    bool sideKept(int side) const;
    // Vertex `index` of trimTriangles: its point (w = 1), normal (w = 0) and
    // parameters; any output may be null (u and v together).
    void trimmedVertex(unsigned index, Vec4* point, Vec4* normal, double* u = nullptr, double* v = nullptr) const;
    const CurvatureRecord& trimmedCurvature(unsigned index) const;

private:
    void releaseTrim();
    // QuadBezierTrimmed.cpp: the trimmed variants.
    void trimSamples(const CurvatureRangeState& rangeBefore);
    void drawTrimmedSurface(bool smooth);
    void gatherTrimmedField(const SurfaceField& field, FieldMesh& out);
    void drawTrimmedCurvature(int kind);
    void drawTrimmedLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode);
};
