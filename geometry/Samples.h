#pragma once

#include <cstddef>
#include <memory>

#include "geometry/Curvature.h"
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


// The three sample arrays of one evaluation, in one piece of storage: either
// part of a block that the patches of a load share (`owner` holds it), or one
// allocation of their own (`owner` null; freeSampleArrays frees it).
struct SampleArrays {
    SamplePoint* points = nullptr;
    SampleNormal* normals = nullptr;
    CurvatureRecord* curvatures = nullptr;
    std::shared_ptr<void> owner;
};
// Bytes of the three arrays of `count` samples in one piece, each array
// starting on a cache line; SIZE_MAX when that does not fit a size_t.
size_t sampleArraysBytes(size_t count);
// The arrays of `count` samples: in the storage given to this thread for the
// patch it evaluates (provideSampleStorage) when it is large enough, else
// allocated (checked: out of memory ends the program).
SampleArrays allocSampleArrays(size_t count);
void freeSampleArrays(SampleArrays& arrays);

// Storage for the samples of the one patch this thread evaluates next, `bytes`
// at `base` within the block `owner`; null (the default) to allocate. Taken
// by the first allocSampleArrays that fits, once.
struct SampleStorage {
    char* base = nullptr;
    size_t bytes = 0;
    std::shared_ptr<void> owner;
};
void provideSampleStorage(SampleStorage* storage);
