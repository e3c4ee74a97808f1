#pragma once

#include <string>
#include <vector>

#include "geometry/Curvature.h"
#include "geometry/Geometry.h"

// Reading the surface at a point: the nearest shown surface along a viewing
// ray, the patch's exact values there. Plain math, no drawing.

struct PointReading {
    bool shown = false;         // a reading is on screen (marker and status line)
    int patch = 0;              // entry of the patch table
    int group = 0;
    bool bezier = false;        // a Bezier patch; a polygon mesh has no curvature
    bool triangular = false;    // (u, v) are the barycentric (u1, u2)
    double u = 0, v = 0;        // the parameter of the point
    Vec4 point{0, 0, 0, 1};     // Euclidean, on the exact surface
    CurvatureRecord curvature{};  // exact at (u, v), signs as the map shows them
    bool limit = false;         // the values are limits from inside the patch (its tangent plane is lost at (u, v))
    bool estimate = false;      // a polygon mesh's estimate (objects/Polygon/MeshCurvature) at `face`
    int face = -1;              // the mesh face hit, or -1
    Vec4 normal{0, 0, 0, 0};    // unit, as the surface shows it: exact (Bezier) or interpolated (mesh)
    bool normalKnown = false;
};
extern PointReading pointReading;  // the last reading; cleared by every load
// The second point of a measure (Shift and the right button), shown with the
// first; cleared with it.
extern PointReading secondReading;

// The surface of the patches whose groups show one (shaded, curvature map or
// lines) nearest to `from` on the segment from `from` to `to` (object
// coordinates). The sampled surface finds the hit; for a Bezier patch the
// parameter is then refined on the exact surface so that the point lies on
// the segment's line. False when the segment meets no shown surface.
bool readPointOnSegment(const Vec4& from, const Vec4& to, PointReading* out);

// The status line: patch, group, point, parameter, K, H, k1, k2 and the radii;
// a value without a limit reads "undefined".
std::string describePointReading(const PointReading& reading);
// The distance between two read points and the angle between their normals,
// in degrees (0 .. 180; NaN where either has no normal). False unless both are shown.
bool measureBetween(const PointReading& a, const PointReading& b, double* distance, double* angle);
// The whole reading, one value a line ("K 0.25", "radius 1 inf", ...), never
// cut; with a second point, its point and the distance and angle after it.
std::vector<std::string> pointReadingLines(const PointReading& first, const PointReading& second);
// The short form for the status bar, in 4 significant digits: the patch and
// K and H (or the distance and angle of a measure).
std::string shortPointReading(const PointReading& first, const PointReading& second);

// The short lines shown beside the marker (at most PointLabelLines of them).
constexpr int PointLabelLines = 4;
int pointLabel(const PointReading& reading, char lines[PointLabelLines][64]);
