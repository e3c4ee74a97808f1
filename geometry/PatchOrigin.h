#pragma once

#include "geometry/Geometry.h"

// Bezier patches are sampled relative to a point of their own, the centre of
// the box of their Euclidean control points, which is added back to the
// sample points. The differences of neighbouring de Casteljau or sub-net
// points that give the derivatives are then rounded at the scale of the
// patch's size rather than of its distance from the origin.
struct PatchOrigin {
    Vec4 centre;    // Euclidean, w = 1
    double size;    // largest side of the box
    double reach;   // largest |coordinate| of the Euclidean control points
    double weight;  // largest |w| of the net
};

// Points with w = 0 (at infinity) stay out of the box; without any other
// point the centre is the origin and the size 0.
PatchOrigin patchOrigin(const Vec4* net, int count);

// out[p] = net[p] - centre * net[p].w in x, y, z (w kept), each fused into
// one rounding, so that only the small result is rounded.
void shiftNet(const Vec4* net, int count, const Vec4& centre, Vec4* out);

// A bound on the error of a Euclidean point that `steps` averaging or
// de Casteljau steps compute from the shifted net: the rounding of the data's
// own coordinates (the reach), that of the steps (the size), and the
// tolerance below which net features count as collapsed.
double pointError(const PatchOrigin& origin, int steps);
// The same for the homogeneous components x, y, z and w of such a point.
Vec4 homogeneousPointError(const PatchOrigin& origin, int steps);
