#pragma once

#include "geometry/Geometry.h"

// One sample of an evaluated patch, stored without the homogeneous w (always 1
// for a Euclidean point, unused for a normal). Both stay in double precision:
// stripes, needles, point reading and the level of detail compute with the
// point in object space, where coordinates far from the origin keep their
// small details only in double, and the normals are the evaluation's exact
// ones (the lighting takes them in single precision, the stripes do not).
struct SamplePoint {
    double x, y, z;  // Euclidean surface point
};
struct SampleNormal {
    double x, y, z;  // unit surface normal
};

inline SamplePoint samplePointOf(const Vec4& p) { return SamplePoint{p.x, p.y, p.z}; }
inline SampleNormal sampleNormalOf(const Vec4& n) { return SampleNormal{n.x, n.y, n.z}; }
// As the Vec4 the geometry helpers take: a point with w = 1, a direction with w = 0.
inline Vec4 asPoint(const SamplePoint& p) { return Vec4{p.x, p.y, p.z, 1.0}; }
inline Vec4 asDirection(const SampleNormal& n) { return Vec4{n.x, n.y, n.z, 0.0}; }

// The checked sample arrays of an evaluated patch.
SamplePoint* allocSamplePoints(size_t n);
SampleNormal* allocSampleNormals(size_t n);
