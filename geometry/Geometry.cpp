/*
 * Small vector arithmetic on homogeneous points: products and lengths read x, y and z only, while
 * combine blends w as well. cornerFrame chains pointDifference, cross and normalize to get a
 * corner's unit normal.
 */
#include "geometry/Geometry.h"

#include <cmath>

#include "base/Allocation.h"

bool viewablePoint(double x, double y, double z)
{
    // False for NaN too: every comparison with it fails.
    return std::fabs(x) <= MaxViewCoordinate && std::fabs(y) <= MaxViewCoordinate && std::fabs(z) <= MaxViewCoordinate;
}

void cross(const Vec4* a, const Vec4* b, Vec4* out)
{
    // Built in a local first, so out may be the same vector as a or b.
    Vec4 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x, 0.0};
    *out = r;
}

void pointDifference(const Vec4* a, const Vec4* b, Vec4* out)
{
    // With a zero w there is nothing to divide by, so the raw components are subtracted and w
    // keeps its difference.
    if (a->w == 0.0 || b->w == 0.0) {
        Vec4 r{a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
        *out = r;
        return;
    }
    Vec4 r{a->x / a->w - b->x / b->w, a->y / a->w - b->y / b->w, a->z / a->w - b->z / b->w, 0.0};
    *out = r;
}

double dot(const Vec4* a, const Vec4* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

void copy4(const Vec4* src, Vec4* dst) { *dst = *src; }

void combine(double s, const Vec4* p, double t, const Vec4* q, Vec4* out)
{
    Vec4 r{s * p->x + t * q->x, s * p->y + t * q->y, s * p->z + t * q->z, s * p->w + t * q->w};
    *out = r;
}

double normalize(Vec4* v)
{
    double l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // A zero vector stays zero, and the caller can tell from the returned length.
    if (l != 0.0) {
        v->x /= l;
        v->y /= l;
        v->z /= l;
    }
    return l;
}

double vectorLength(const Vec4* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

void cornerFrame(const Vec4* P, const Vec4* A, const Vec4* B, Vec4* point, Vec4* normal)
{
    Vec4 d1, d2, n;
    // B comes first, which fixes the normal's side: P at the origin, A on +x and B on +y give (0,
    // 0, -1).
    pointDifference(B, P, &d1);
    pointDifference(A, P, &d2);
    cross(&d1, &d2, &n);
    normalize(&n);
    *normal = n;
    Vec4 p{P->x / P->w, P->y / P->w, P->z / P->w, P->w / P->w};
    *point = p;
}

Vec4* allocVec4s(size_t n) { return static_cast<Vec4*>(allocBytes(n, sizeof(Vec4))); }
