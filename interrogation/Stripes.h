#pragma once

#include "geometry/Geometry.h"

// Highlight and reflection lines: a 1D stripe texture indexed by the signed
// distance of each polygon corner's line to the light line.
constexpr int MaxStripeCorners = 40;
constexpr int StripeTexels = 32;  // one stripe period of the 1D texture
// 1 when the last corner could not be given a parameter; one per thread, so
// that the corners of a large mesh can be computed on several at once.
extern thread_local int stripeDegenerate;

void toObjectSpace(const double modelview[16], Vec4* v);  // v = M^-1 v, M column-major
double highlightParameter(const Vec4* V, const Vec4* N, const Vec4* Q, const Vec4* D);
double reflectionParameter(const Vec4* V, const Vec4* N, const Vec4* Q, const Vec4* D);
// The texture coordinate t / spacing of one corner (point V, unit normal N) for
// mode 0 (highlight) or 1 (reflection), as drawStripePolygon gives it; false
// when the corner is degenerate (its polygon is not drawn).
bool stripeCoordinate(const Vec4* V, const Vec4* N, const Vec4* lightPoint, const Vec4* lightDirection,
                      double spacing, int mode, float* coordinate);
// Defines the stripe texture on the default 1D texture (no texture object).
void makeStripeTexture(const unsigned char stripe[3], const unsigned char base[3]);
// Draws one lit polygon of at most MaxStripeCorners corners with stripe texture coordinates
// t / spacing; nothing when a corner is degenerate. Points Euclidean (w = 1), normals unit.
// Texturing is on while it draws and off afterwards, unless a run has begun.
void drawStripePolygon(int count, const Vec4* points, const Vec4* normals, const Vec4* lightPoint,
                       const Vec4* lightDirection, double spacing, int mode);
// Around a run of drawStripePolygon calls (one object's lines): texturing and
// lighting are switched on once for the run, not on and off at every polygon,
// which would cut the drawing, and a display list, into one batch per polygon.
void beginStripeRun();
void endStripeRun();  // texturing off again
