/*
 * Writes the record in three parts, a header with the counts, the vertices row by row along x, and
 * the triangles as vertex indices from 0; side must be at least 2, since side - 1 divides.
 */
#include "tests/support/GridMesh.h"

#include <cstdio>

std::string gridMeshScene(int side, double extent, const std::function<double(double, double)>& height)
{
    std::string text = "1 " + std::to_string(side * side) + " " + std::to_string(2 * (side - 1) * (side - 1)) + "\n";
    char line[96];
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double x = extent * i / (side - 1), y = extent * j / (side - 1);
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", x, y, height(x, y));
            text += line;
        }
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            // With side = 3, the cell i = 1, j = 0 has a = 1, b = 2, c = 5, d = 4.
            const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            std::snprintf(line, sizeof line, "3 %d %d %d\n3 %d %d %d\n", a, b, c, a, c, d);
            text += line;
        }
    return text;
}
