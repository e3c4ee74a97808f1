#pragma once

#include <vector>

#include "geometry/Geometry.h"

struct PatchEntry;

// Sections: where a plane cuts the scene's surfaces, as polylines whose points
// lie on the plane and on the exact surface, with the curvature of the plane
// curve at each. Plain math, no drawing.
//
// Each patch's cut is traced through its sample cells (a sign change of the
// plane's distance between two samples marks a crossing), every crossing then
// put on the exact surface by Newton steps along its cell edge, so that the
// neighbours across a shared boundary find the same point. The pieces of all
// patches are then joined end to end where they meet; a gap between patches
// is a break between two polylines. Trimmed patches keep only what their
// face's boundary keeps (the region's inside test at the exact parameter).

// The plane normal . p = offset; `normal` is unit (w = 0).
struct SectionPlane {
    Vec4 normal{0, 0, 1, 0};
    double offset = 0;
};

struct SectionPoint {
    Vec4 point;          // Euclidean, on the plane and the surface
    Vec4 tangent;        // unit, along the polyline's direction
    Vec4 planeNormal;    // unit, in the plane: the plane's normal x tangent
    // Signed curvature of the plane curve, positive where it turns towards
    // planeNormal; NaN on a mesh and where the plane touches the surface.
    // Each polyline runs so that planeNormal points away from the surface's
    // normal (as shown): the sign is the colour map's, negative where the
    // surface bends towards its normal.
    double curvature;
    double arcLength;    // from the polyline's first point
    int patch;           // entry of the patch table
    double u, v;         // parameter in that patch (0 for a mesh)
};

struct SectionPolyline {
    std::vector<SectionPoint> points;
    bool closed = false;  // the last point meets the first
};

struct SectionResult {
    std::vector<SectionPolyline> polylines;
    double maxCurvature = 0;  // largest |curvature| over the points that have one
};

// The section of the patch table entries 1 .. count by `plane`. `modelSize`
// sets the tolerances (the diagonal of the scene's box, sectionModelSize);
// `density` (1 ... 16) points per sample cell along the curve: 1 takes the
// crossings of the cell edges alone, more adds points inside the cells.
// Patches that were not evaluated or are hidden take no part.
SectionResult computeSection(const PatchEntry* entries, int count, const SectionPlane& plane, double modelSize,
                             int density = 1);

// Diagonal of the box of the entries' objects (0 when there is none).
double sectionModelSize(const PatchEntry* entries, int count);

// Plane tolerance: every point lies within this fraction of the model size of
// the plane. Polyline ends this close (as a fraction) are joined.
constexpr double SectionPlaneTolerance = 1e-12;
constexpr double SectionJoinTolerance = 1e-7;
constexpr int MaxSectionDensity = 16;

// The curvature of the plane curve cut from a surface by the plane with unit
// normal `n`, at a point with first derivatives Su, Sv and second Suu, Suv,
// Svv: the normal curvature along the curve's tangent divided by the cosine
// of the angle between the surface normal and the curve's normal in the plane.
// Gives the unit tangent (along N x n, N along Su x Sv) and the signed
// curvature towards n x tangent; false where the surface's tangent plane is
// lost or the plane touches the surface there.
bool planeCurveCurvature(const Vec4& Su, const Vec4& Sv, const Vec4& Suu, const Vec4& Suv, const Vec4& Svv,
                         const Vec4& n, Vec4* tangent, double* curvature);
