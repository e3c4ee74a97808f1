#pragma once

// The determinants of the curvature formulas, written once for a number type T:
// double for one sample, a pair of doubles for two samples in vector lanes, or
// a truncated power series for the limits at degenerate samples. T needs
// +, - and *. Always inlined: GCC inlines nothing into the AVX2 variant of
// the curvature otherwise.
#define ONDRIX_DETERMINANT __attribute__((always_inline)) inline

template <class T>
ONDRIX_DETERMINANT T det3Of(const T& a11, const T& a12, const T& a13, const T& a21, const T& a22, const T& a23, const T& a31,
                const T& a32, const T& a33)
{
    return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
}

// The four minors of a 3 x 4 matrix (rows r, s, t) on the columns left when
// column x, y, z or w is struck out.
template <class T>
struct Minors {
    T noX, noY, noZ, noW;
};

template <class T>
ONDRIX_DETERMINANT Minors<T> minors3x4(const T* r, const T* s, const T* t)
{
    return Minors<T>{det3Of(r[1], r[2], r[3], s[1], s[2], s[3], t[1], t[2], t[3]),
                     det3Of(r[0], r[2], r[3], s[0], s[2], s[3], t[0], t[2], t[3]),
                     det3Of(r[0], r[1], r[3], s[0], s[1], s[3], t[0], t[1], t[3]),
                     det3Of(r[0], r[1], r[2], s[0], s[1], s[2], t[0], t[1], t[2])};
}

// Laplace expansion along the first row a of the matrix [a; rows of m].
template <class T>
ONDRIX_DETERMINANT T expandFirstRow(const T* a, const Minors<T>& m)
{
    return a[0] * m.noX - a[1] * m.noY + a[2] * m.noZ - a[3] * m.noW;
}
