#pragma once

#include <cstddef>

// A homogeneous point (Euclidean x/w, y/w, z/w; w = 1 for polynomial data) or a
// direction (w = 0). Arrays of Vec4 are flat arrays of doubles, four per point.
struct Vec4 {
    double x, y, z, w;
};

// Coordinates beyond this are no place the single-precision view can show (its
// box, centre and projection would overflow); NaN and infinities neither.
constexpr double MaxViewCoordinate = 1e30;
bool viewablePoint(double x, double y, double z);

// out = a x b, w = 0.
void cross(const Vec4* a, const Vec4* b, Vec4* out);
// Euclidean difference a - b (w = 0); when either w is 0, all four components subtracted.
void pointDifference(const Vec4* a, const Vec4* b, Vec4* out);
double dot(const Vec4* a, const Vec4* b);
void copy4(const Vec4* src, Vec4* dst);
// out = s*p + t*q over all four components; out may alias p or q.
void combine(double s, const Vec4* p, double t, const Vec4* q, Vec4* out);
// Scales x, y, z to unit length unless zero; returns the old length. w untouched.
double normalize(Vec4* v);
double vectorLength(const Vec4* v);
// Euclidean point and unit normal (B - P) x (A - P) at the net corner P.
void cornerFrame(const Vec4* P, const Vec4* A, const Vec4* B, Vec4* point, Vec4* normal);

// Checked arrays of points: n Vec4, i.e. 4n doubles (the out-of-memory end of
// allocBytes on failure).
Vec4* allocVec4s(size_t n);
