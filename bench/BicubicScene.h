#pragma once

#include <cmath>
#include <vector>

#include "geometry/Geometry.h"

// The bicubic patches of the large benchmark scene: z = 0.2 sin(3x) cos(2y) +
// 0.1 x y over a grid of cells 0.5 wide, `columns` cells to a row; the inner
// points follow the surface, so neighbouring patches share their boundary
// curves exactly and meet smoothly (not with continuous tangents across the
// cells, as the nets are not made for that).
inline double bicubicHeight(double x, double y) { return 0.2 * std::sin(3 * x) * std::cos(2 * y) + 0.1 * x * y; }

inline std::vector<Vec4> bicubicNet(int cell, int columns)
{
    const double x0 = 0.5 * (cell % columns), y0 = 0.5 * (cell / columns);
    std::vector<Vec4> net;
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) {
            double x = x0 + 0.5 * i / 3, y = y0 + 0.5 * j / 3;
            net.push_back(Vec4{x, y, bicubicHeight(x, y), 1});
        }
    return net;
}

// The scene of 6499 patches (the patch table's first size) has 83 columns.
constexpr int LargeScenePatches = 6499, LargeSceneColumns = 83;
