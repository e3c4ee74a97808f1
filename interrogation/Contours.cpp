#include "interrogation/Contours.h"

#include <algorithm>
#include <cmath>

namespace {

// The point at level L on the edge from corner a to corner b (values on both sides of L).
void edgePoint(const double p[3][3], const double v[3], int a, int b, double L, float out[3])
{
    const double f = (L - v[a]) / (v[b] - v[a]);
    for (int c = 0; c < 3; ++c)
        out[c] = float(p[a][c] + f * (p[b][c] - p[a][c]));
}

// How near a value must be to a level to count as on it.
inline double onLevel(double L) { return 1e-9 * std::max(1.0, std::fabs(L)); }

void cutAt(const double p[3][3], const double given[3], double L, std::vector<float>& segments)
{
    // A corner on the level (within rounding: the samples of a patch boundary
    // that the level runs along) counts as just below it, every time, so that
    // the line is drawn once, whole, on the side of the triangles above it,
    // rather than as scraps where the rounding happens to fall either way.
    const double tolerance = onLevel(L);
    double v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = std::fabs(given[k] - L) < tolerance ? L - tolerance : given[k];
    float ends[2][3];
    int found = 0;
    for (int e = 0; e < 3 && found < 2; ++e) {
        const int a = e, b = (e + 1) % 3;
        if ((v[a] >= L) != (v[b] >= L))
            edgePoint(p, v, a, b, L, ends[found++]);
    }
    // A level only touching a corner gives a point (or, snapped below, a
    // scrap a millionth of the triangle long), not a line.
    double length = 0, size = 0;
    for (int c = 0; c < 3; ++c) {
        length += (double(ends[1][c]) - ends[0][c]) * (double(ends[1][c]) - ends[0][c]);
        for (int k = 1; k < 3; ++k)
            size = std::max(size, std::fabs(p[k][c] - p[0][c]));
    }
    if (found == 2 && length > 1e-12 * size * size)
        segments.insert(segments.end(), &ends[0][0], &ends[0][0] + 6);
}

}  // namespace

void triangleContours(const double p[3][3], const double v[3], const ContourLevels& levels,
                      std::vector<float>& segments)
{
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
        return;
    const double low = std::min({v[0], v[1], v[2]}), high = std::max({v[0], v[1], v[2]});
    if (!(low < high))
        return;
    // The levels in (low, high], and those that low lies on (see cutAt).
    if (levels.step > 0) {
        double k = std::floor((low - onLevel(low)) / levels.step);
        for (int n = 0; n < MaxContoursPerTriangle && k * levels.step <= high; ++k)
            if (k * levels.step > low - onLevel(k * levels.step)) {
                cutAt(p, v, k * levels.step, segments);
                ++n;
            }
        return;
    }
    int n = 0;
    for (double L : levels.levels)
        if (L > low - onLevel(L) && L <= high && n++ < MaxContoursPerTriangle)
            cutAt(p, v, L, segments);
}
