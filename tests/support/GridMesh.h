#pragma once

#include <functional>
#include <string>

// The scene-file record of one polygon mesh over a grid of side x side vertices
// spread evenly over [0, extent]^2 with z = height(x, y), two triangles a cell,
// (a, b, c) and (a, c, d) counter-clockwise seen from +z, where a is the cell's
// corner nearest the origin, b the next along x, c the opposite one and d the
// next along y. Coordinates are written with 9 significant digits.
std::string gridMeshScene(int side, double extent, const std::function<double(double, double)>& height);
