#pragma once

#include <vector>

// Contour lines of a value given at the corners of triangles and interpolated
// linearly over each: the pieces where the value crosses a level, as line
// segments, so that they stay one pixel thin and sharp at any zoom.

// The levels: every multiple of `step` when it is positive, else the listed ones.
struct ContourLevels {
    double step = 0;
    std::vector<double> levels;
};

// At most this many levels are cut through one triangle: a step far below the
// values' spread within a triangle would only paint it over.
constexpr int MaxContoursPerTriangle = 64;

// Appends one segment (six floats: two Euclidean points) to `segments` for
// every level L with min(v) < L <= max(v) of the triangle with corners p[0..2]
// and values v[0..2]: the points where the edges between corners below L and
// corners at or above it reach L. Nothing where a value is not finite.
void triangleContours(const double p[3][3], const double v[3], const ContourLevels& levels,
                      std::vector<float>& segments);
