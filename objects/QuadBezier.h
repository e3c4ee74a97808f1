#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/PatchOrigin.h"
#include "objects/Object.h"
#include "objects/SampleDrawing.h"
#include "objects/TrimRegion.h"

// Tensor-product Bezier patch of degree (d1, d2) (kinds 4, 5, 8, 10), sampled
// from its derivative nets at each sample's parameter.
//
// Control point P(i, j) (i along u, j along v) is at i(d2 + 1) + j; sample (s, t)
// at u = s/N, v = t/N is at s(N + 1) + t of the sample arrays.

// The Bernstein values B(d, i; t), i = 0 ... d, into b (d + 1 entries).
void bernsteinValues(int d, double t, double* b);

// What the samples of one patch are computed from: the control net relative
// to the patch's own origin, its derivative nets, and the Bernstein values
// at the samples' parameters. Every sample's point and derivatives are sums
// of these nets at its own parameter, so their rounding does not grow with
// the level.
struct QuadSampling {
    void* storage;  // one allocation that holds the net and every table below
    Vec4* net;  // the control net minus origin.centre (shiftNet)
    int d1, d2, N;
    PatchOrigin origin;
    double planeFactor;  // tangentPlaneFactor for the first de Casteljau level's edges
    Vec4 partialError;   // bound on the de Casteljau points of the limit path
    // differences[a][b]: the net's a-th forward differences along u and b-th
    // along v (a + b <= 2), (d1 - a + 1) x (d2 - b + 1) points, each formed
    // from the exact shifted net and rounded once; [0][0] is `net`, null
    // where a degree is too low.
    Vec4* differences[3][3];
    // basisU[a]: the N + 1 rows of B(d1 - a, i; s / N), i = 0 ... d1 - a
    // (null for d1 - a < 0); basisV[b] likewise along v.
    double* basisU[3];
    double* basisV[3];
    // basisU[a] the other way round: B(d1 - a, i; s / N) at i (N + 1) + s, the
    // values of neighbouring samples side by side (for four at a time).
    double* basisAcross[3];
};
// Ends the program as out of memory when the tables cannot exist.
QuadSampling prepareQuadSampling(const Vec4* controlPoints, int d1, int d2, int level);
void releaseQuadSampling(QuadSampling& sampling);

// The derivative nets summed along v at one v: columns[a][b][i] for
// i = 0 ... d1 - a, from the Bernstein values basisV[b] of degree d2 - b.
struct QuadRow {
    explicit QuadRow(int d1);
    QuadRow(const QuadRow&) = delete;  // columns point into the row itself
    QuadRow& operator=(const QuadRow&) = delete;
    Vec4* columns[3][3];
    Vec4 small[6 * 17];  // up to degree 16 along u
    std::vector<Vec4> storage;  // beyond
};
void quadRowAt(const QuadSampling& sampling, const double* const basisV[3], QuadRow* row);

// The homogeneous point and derivatives at one (u, v) (relative to the
// origin, degree factors included), the Euclidean point (origin added back)
// and the unit normal along dS/du x dS/dv.
struct QuadJet {
    Vec4 P, Pu, Pv, Puu, Puv, Pvv;
    Vec4 point, normal;
};
// From a row and the Bernstein values basisU[a] of degree d1 - a at u. False
// where the weight is 0 or the tangent plane is lost (the normal then unset):
// the limit path takes over.
bool quadJetAt(const QuadSampling& sampling, const QuadRow& row, const double* const basisU[3], QuadJet* jet);

// Point, unit normal and curvature record at any (u, v) of the patch, as the
// samples take them (the limits where the tangent plane is lost); with
// RangeUse::Track the record widens the tracked range.
void quadFrameAt(const QuadSampling& sampling, double u, double v, RangeUse use, Vec4* point, Vec4* normal,
                 CurvatureRecord* record);

// Point, unit normal (along dS/du x dS/dv) and curvature of sample (s, t),
// u = s / N, v = t / N: quadFrameAt there, from the sampling's tables.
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
    bool addSurface(SurfaceBatch& batch) override;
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
    void addTrimmedSurface(SurfaceBatch& batch) const;
    void gatherTrimmedField(const SurfaceField& field, FieldMesh& out);
    void drawTrimmedCurvature(int kind);
    void drawTrimmedLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode);
};
