#pragma once

#include <cstdio>
#include <vector>

#include "geometry/Geometry.h"

struct PatchEntry;

// Continuity between patches: which boundary curves two Bezier patches share,
// and how well the patches meet along them. Plain math on the control nets and
// the exact patch derivatives; no drawing.
//
// A shared boundary is a pair of boundary curves that coincide, in either
// direction, within a matching tolerance relative to the scene size: both end
// points by a hash of their quantised positions (so finding neighbours costs
// about the number of curves, not its square), then the whole curve, sampled.
// Only whole curves pair up: a curve that meets two shorter ones (a T-joint)
// counts as open.

// One boundary curve of a patch. Sides of a tensor-product patch: 0 v = 0,
// 1 u = 1, 2 v = 1, 3 u = 0; of a triangular one: 0 u1 = 0, 1 u2 = 0, 2 u3 = 0.
// The curve parameter t runs along u or v (u1 on sides 1 and 2, u2 on side 0).
struct BoundaryEdge {
    int patch;  // entry of the patch table
    int side;
};

// Measures of a shared boundary, the worst over its samples.
struct SharedBoundary {
    BoundaryEdge a, b;
    bool reversed;            // b runs from a's end to its start
    double maxGap;            // largest distance between the two curves, scene units
    double maxAngle;          // largest angle between the two tangent planes across the curve, degrees
    double maxCurvatureJump;  // largest relative jump of the normal curvature across the curve
    int undefinedSamples;     // samples where the angle or the jump has no value (a cone's apex): not in the above
};

// The classes, worst first by value: a broken G0 outranks a broken G1.
enum ContinuityClass {
    OpenBoundary = 0,  // no neighbour
    ContinuousG2 = 1,  // every measure within its threshold
    BrokenG2 = 2,      // curvature jump above its threshold
    BrokenG1 = 3,      // normal angle above its threshold
    BrokenG0 = 4,      // position gap above its threshold
};
constexpr int ContinuityClassCount = 5;
const char* continuityClassName(int continuityClass);  // "open", "G2", "G2 broken", ...

// Thresholds of the classes. Shown in the view's key and set by the dialog.
struct ContinuityThresholds {
    double gap;            // position gap, as a fraction of the scene size (default 1e-6)
    double angle;          // normal angle in degrees (default 0.5)
    double curvatureJump;  // relative jump |k1 - k2| / max(|k1|, |k2|, 1 / scene size) (default 0.05)
};
extern ContinuityThresholds continuityThresholds;
constexpr ContinuityThresholds DefaultContinuityThresholds{1e-6, 0.5, 0.05};
// Curves pair up when they lie within this fraction of the scene size of each other.
constexpr double BoundaryMatchTolerance = 1e-3;
// Samples per boundary curve for matching and measuring (ends included).
constexpr int BoundarySamples = 17;

struct ContinuityReport {
    double sceneSize = 0;  // diagonal of the box of the Bezier patches' nets
    std::vector<SharedBoundary> shared;
    std::vector<BoundaryEdge> open;  // curves without a neighbour (collapsed ones are neither)
};

// The pass over the patch table entries 1 .. count. Polygon meshes and patches
// that were not evaluated take no part.
ContinuityReport measureContinuity(const PatchEntry* entries, int count);

int classifyBoundary(const SharedBoundary& boundary, const ContinuityThresholds& thresholds, double sceneSize);

// Euclidean point of an edge at its parameter t in [0, 1]; false when the
// patch cannot be evaluated there.
bool boundaryPoint(const PatchEntry* entries, const BoundaryEdge& edge, double t, Vec4* point);

// One line per shared boundary: the two patch numbers, the worst gap, angle
// and curvature jump, and the class, and how many samples had no values where
// there are any; then one line of totals.
void printContinuityReport(const ContinuityReport& report, const ContinuityThresholds& thresholds,
                           std::FILE* out);
// The thresholds, in one line.
void printContinuityThresholds(const ContinuityThresholds& thresholds, double sceneSize, std::FILE* out);
