#pragma once

#include <cstddef>
#include <cstdio>

#include "geometry/PatchOrigin.h"
#include "objects/Object.h"
#include "objects/SampleDrawing.h"

// Triangular Bezier patch of degree n (kinds 3 and 9), sampled by de Casteljau.
// At a sample (u1, u2, u3) the derivatives are taken along u = e1 - e3 and
// v = e2 - e3 of the domain from the de Casteljau points of levels 1 and 2,
// which are well spaced wherever the sample lies.
constexpr int MaxTriDegree = 40;  // bounds the fixed working net
constexpr int TriWorkingNetSize = (MaxTriDegree + 1) * (MaxTriDegree + 2) / 2;  // 861

// Position of entry (r, c) of a triangular array of degree d.
inline int triIndex(int r, int c, int d) { return r * (d + 1) - r * (r - 1) / 2 + c; }

// Entries of a triangular array of degree d, (d + 1)(d + 2)/2; 0 for d < 0.
// Ends the program as out of memory when the count does not fit an int.
int triPointCount(int d);

// One de Casteljau level in place at the weights (t1, t2, t3): W holds a net
// of degree L + 1 in triIndex order; afterwards its first triPointCount(L)
// entries hold the net of degree L, entry (k, j) = t1 (k, j) + t2 (k, j + 1)
// + t3 (k + 1, j) of the net above (that is, (i, j, k) from (i + 1, j, k),
// (i, j + 1, k) and (i, j, k + 1)). Weights of a direction (summing to 0)
// give a difference step instead.
void triStep(Vec4* W, int L, double t1, double t2, double t3);

// What the samples of one patch are computed from: the control net relative
// to the patch's own origin.
struct TriSampling {
    Vec4* net;  // the control net minus origin.centre (shiftNet)
    int n;
    PatchOrigin origin;
    double planeFactor;  // tangentPlaneFactor for the first de Casteljau level
    Vec4 partialError;   // bound on the de Casteljau points of the limit path
};
TriSampling prepareTriSampling(const Vec4* controlPoints, int n);  // n = 1 ... MaxTriDegree
void releaseTriSampling(TriSampling& sampling);

// Point, unit normal along dS/du1 x dS/du2 and curvature record at the weights
// (t1, t2, t3), from the de Casteljau points of levels 2 and 1 there, or, where
// the tangent plane is lost, as the limits from inside the patch.
void triSampleFrame(const TriSampling& sampling, double t1, double t2, double t3, Vec4* point, Vec4* normal,
                    CurvatureRecord* record);

// Normal and curvature at the weights t as their limits along the ray from
// there towards the middle of the domain (evaluateCurvatureLimit), from the
// control net relative to the patch's own origin (shiftNet) and the error
// bound of the de Casteljau points formed from it (homogeneousPointError, n
// steps). n = 1 ... MaxTriDegree.
void triLimitAt(const Vec4* shiftedNet, int n, const Vec4& pointError, double t1, double t2, double t3, RangeUse use,
                Vec4* normal, CurvatureRecord& record);

class TriBezier : public Bezier {
public:
    int degree = 0;        // n
    int normalDegree = 0;  // m, kind 9 only

    // Degree, control net (and for kind 9 the normal patch) from the record body:
    // 0, or 1 when the rest of the file cannot hold the nets the degrees declare
    // (said on standard output; nothing is read and the loader stops there).
    int read(std::FILE* stream, bool withNormalPatch);
    // A degree beyond the working net: evaluate ends the program.
    bool degreeTooHigh() const { return degree > MaxTriDegree || (hasNormalPatch && normalDegree > MaxTriDegree); }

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

    SampleGrid gridOfSamples() const { return SampleGrid{true, resolution, samplePoints, sampleNormals, sampleCurvatures}; }
    // Samples of a triangular grid of N intervals per side.
    static size_t sampleCount(int N);
};
