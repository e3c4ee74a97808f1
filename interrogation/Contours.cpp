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

void cutAt(const double p[3][3], const double v[3], double L, std::vector<float>& segments)
{
    float ends[2][3];
    int found = 0;
    for (int e = 0; e < 3 && found < 2; ++e) {
        const int a = e, b = (e + 1) % 3;
        if ((v[a] >= L) != (v[b] >= L))
            edgePoint(p, v, a, b, L, ends[found++]);
    }
    // A level only touching a corner gives a point, not a line.
    if (found == 2 && (ends[0][0] != ends[1][0] || ends[0][1] != ends[1][1] || ends[0][2] != ends[1][2]))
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
    if (levels.step > 0) {
        // Multiples k step with low < k step <= high.
        double k = std::floor(low / levels.step) + 1;
        for (int n = 0; n < MaxContoursPerTriangle && k * levels.step <= high; ++n, ++k)
            if (k * levels.step > low)
                cutAt(p, v, k * levels.step, segments);
        return;
    }
    int n = 0;
    for (double L : levels.levels)
        if (L > low && L <= high && n++ < MaxContoursPerTriangle)
            cutAt(p, v, L, segments);
}
