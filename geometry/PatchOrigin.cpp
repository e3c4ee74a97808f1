#include "geometry/PatchOrigin.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/CurvatureLimit.h"

// Rounding of a step is a few units in the last place of the values it
// combines; this covers them with room to spare.
constexpr double RoundingUnits = 16 * DBL_EPSILON;

PatchOrigin patchOrigin(const Vec4* net, int count)
{
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    double reach = 0, weight = 0;
    bool empty = true;
    for (int p = 0; p < count; ++p) {
        weight = std::max(weight, std::fabs(net[p].w));
        if (net[p].w == 0.0)
            continue;
        const double w = net[p].w;  // x / 1 is x: polynomial nets skip the divisions
        const double e[3] = {w == 1.0 ? net[p].x : net[p].x / w, w == 1.0 ? net[p].y : net[p].y / w,
                             w == 1.0 ? net[p].z : net[p].z / w};
        for (int c = 0; c < 3; ++c) {
            low[c] = empty ? e[c] : std::min(low[c], e[c]);
            high[c] = empty ? e[c] : std::max(high[c], e[c]);
            reach = std::max(reach, std::fabs(e[c]));
        }
        empty = false;
    }
    PatchOrigin o{};
    o.centre = Vec4{0.5 * (low[0] + high[0]), 0.5 * (low[1] + high[1]), 0.5 * (low[2] + high[2]), 1.0};
    o.size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    o.reach = reach;
    o.weight = weight;
    return o;
}

void shiftNet(const Vec4* net, int count, const Vec4& centre, Vec4* out)
{
    for (int p = 0; p < count; ++p) {
        const Vec4& q = net[p];
        // With w = 1 the fused form is the plain difference, without the call.
        if (q.w == 1.0)
            out[p] = Vec4{q.x - centre.x, q.y - centre.y, q.z - centre.z, 1.0};
        else
            out[p] = Vec4{std::fma(-centre.x, q.w, q.x), std::fma(-centre.y, q.w, q.y),
                          std::fma(-centre.z, q.w, q.z), q.w};
    }
}

double pointError(const PatchOrigin& origin, int steps)
{
    return RoundingUnits * (origin.reach + (steps + 1) * origin.size) + TangentPlaneTolerance * origin.size;
}

Vec4 homogeneousPointError(const PatchOrigin& origin, int steps)
{
    const double xyz = origin.weight * pointError(origin, steps);
    return Vec4{xyz, xyz, xyz, origin.weight * (RoundingUnits * (steps + 1) + TangentPlaneTolerance)};
}
