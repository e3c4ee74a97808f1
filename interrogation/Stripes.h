#pragma once

#include "objects/Geometry.h"

// Highlight and reflection lines: a 1D stripe texture indexed by the signed
// distance of each polygon corner's line to the light line.
constexpr int MaxStripeCorners = 40;
extern int stripeDegenerate;  // 1 when the last corner could not be given a parameter

void toObjectSpace(const double modelview[16], Vec4* v);  // v = M^-1 v, M column-major
double highlightParameter(const Vec4* V, const Vec4* N, const Vec4* Q, const Vec4* D);
double reflectionParameter(const Vec4* V, const Vec4* N, const Vec4* Q, const Vec4* D);
void makeStripeTexture(const unsigned char stripe[3], const unsigned char base[3]);
// Draws one lit polygon of at most MaxStripeCorners corners with stripe texture coordinates.
void drawStripePolygon(int count, const Vec4* points, const Vec4* normals, const Vec4* lightPoint,
                       const Vec4* lightDirection, double spacing, int mode);
