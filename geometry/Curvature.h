#pragma once

#include "geometry/Geometry.h"

// Curvature values of one sample.
struct CurvatureRecord {
    double gauss;         // Gaussian curvature K
    double mean;          // mean curvature H (w.r.t. the unit normal along Pv x Pu)
    double maxPrincipal;  // H + sqrt(H^2 - K), the larger
    double minPrincipal;  // H - sqrt(H^2 - K), the smaller
};

// Partial derivatives of the homogeneous patch: entry [i][j] is of order i in v
// and j in u, all four components, degree factors included.
struct DerivativeTable {
    Vec4 d[3][3];
    Vec4* operator[](int i) { return d[i]; }
    const Vec4* operator[](int i) const { return d[i]; }
};

enum CurvatureKind {
    GaussCurvature = 0,
    MeanCurvature = 1,
    MaxCurvature = 2,
    MinCurvature = 3,
    WeightedCurvature = 4,
};
constexpr int CurvatureKindCount = 5;

extern double weightGauss;  // weight of K in kind 4, 1.0 at start
extern double weightMean;   // weight of H^2 in kind 4, 0.0 at start
extern double curvatureMin[CurvatureKindCount];  // tracked range per kind
extern double curvatureMax[CurvatureKindCount];
extern int rangeFresh;      // 1: the next recorded sample starts the range anew

// K, H and the principal curvatures from the homogeneous point and derivatives;
// fills `out`, widens the tracked range and returns K.
double evaluateCurvature(const Vec4& point, const DerivativeTable& table, CurvatureRecord& out);
// The same four values, nothing else: no tracked range, no message. For reading
// a point after the scene has been evaluated.
CurvatureRecord curvatureAt(const Vec4& point, const DerivativeTable& table);
// Whether finishing a record widens the tracked range and reports an
// inconsistent sample, as sampling does at load time, or only computes it, as
// reading a point and measuring continuity do afterwards: those must not move
// the automatic bound.
enum class RangeUse { Track, Leave };
// The principal curvatures from K and H and the record; with RangeUse::Track
// also the tracked range and the message where H^2 - K < -1e-7, as
// evaluateCurvature finishes a sample.
void finishCurvature(double K, double H, CurvatureRecord& out, RangeUse use);
// The same with the root of the discriminant H^2 - K given, computed where
// it does not cancel (from the shape operator's entries): the principal
// curvatures are then H + sign(H) root and K over that, exact near umbilics.
void finishCurvature(double K, double H, double root, CurvatureRecord& out, RangeUse use);
// Widens the tracked range of every kind by a record as it stands.
void trackCurvature(const CurvatureRecord& record);
#if defined(__SSE2__)
// Four samples side by side, lane j holding sample j (a GCC vector of four
// doubles), for the sampling kernels that take four at a time; the same values
// as four calls of evaluateCurvature, in lane order.
using CurvatureLanes4 = double __attribute__((vector_size(32)));
struct Vec4Lanes4 {
    CurvatureLanes4 x, y, z, w;
};
// The homogeneous point and the five derivatives that evaluateCurvature reads.
struct DerivativeLanes4 {
    Vec4Lanes4 P, Pu, Pv, Puu, Puv, Pvv;
};
void evaluateCurvatureLanes4(const DerivativeLanes4& lanes, CurvatureRecord* const out[4]);
#endif
double det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
            double a33);
double det4(const double m[16]);  // rows of four, row after row
void recordCurvatureRange(const double* values, int first, int count);

// A range of its own, for the samples of one patch evaluated on a worker
// thread; the loader merges the patches' ranges in patch order.
struct CurvatureRange {
    double min[CurvatureKindCount] = {};
    double max[CurvatureKindCount] = {};
    bool empty[CurvatureKindCount] = {true, true, true, true, true};
    int emptyKinds = CurvatureKindCount;
    bool recorded = false;  // some sample was recorded, finite or not
};
// Where this thread records from now on: `range`, or the scene's range when null.
void recordCurvatureRangeInto(CurvatureRange* range);
// Widens the scene's range (starting it when fresh) as recording the range's
// samples one by one would have.
void mergeCurvatureRange(const CurvatureRange& range);
void beginCurvatureRange();

// The tracked range as it stands, for evaluating samples that must not count
// (those a trimmed face leaves out): save, evaluate, restore, then record the
// samples that do count with recordCurvatureSample.
struct CurvatureRangeState {
    double min[CurvatureKindCount], max[CurvatureKindCount];
    int fresh;
    bool empty[CurvatureKindCount];
    int emptyKinds;
};
CurvatureRangeState saveCurvatureRange();
void restoreCurvatureRange(const CurvatureRangeState& state);
// Widens the range by one sample's record, as its evaluation would have.
void recordCurvatureSample(const CurvatureRecord& record);
void setCurvatureWeights(double wGauss, double wMean);
