/*
 * Finds the tightest radius of curvature at surface samples and counts, patch by patch, those
 * below a limit. Both curvature functions use the larger principal magnitude, one as a radius and
 * one as a ratio to the limit.
 */
#include "analysis/MinimumRadius.h"

#include <cmath>

#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"

double minimumRadius = 1.0;

double smallestRadius(const CurvatureRecord& r)
{
    const double k = std::fmax(std::fabs(r.maxPrincipal), std::fabs(r.minPrincipal));
    // Both values need testing because fmax ignores a single NaN and would return the other
    // curvature as if it were valid.
    if (std::isnan(r.maxPrincipal) || std::isnan(r.minPrincipal))
        return NAN;
    // Curvatures 0.5 and -4 give a radius of 0.25; two zeros divide to infinity.
    return 1 / k;
}

double radiusRatio(const CurvatureRecord& r, double limit)
{
    if (std::isnan(r.maxPrincipal) || std::isnan(r.minPrincipal))
        return NAN;
    // Multiplying keeps flat points finite, at 0. With limit 1, curvatures 0.5 and -4 give 4.
    return limit * std::fmax(std::fabs(r.maxPrincipal), std::fabs(r.minPrincipal));
}

std::vector<RadiusCounts> minimumRadiusCounts(double limit)
{
    std::vector<RadiusCounts> out(size_t(patchCount) + 1);
    for (int i = 1; i <= patchCount; ++i) {
        RadiusCounts& c = out[size_t(i)];
        c.smallest = INFINITY;
        const Object* o = patches[i].object;
        if (!o || o->hidden)
            continue;
        auto add = [&](const CurvatureRecord& r) {
            const double radius = smallestRadius(r);
            if (std::isnan(radius))
                return;
            ++c.total;
            // Strictly below: a radius equal to the limit is not counted, although its ratio is 1.
            if (radius < limit)
                ++c.below;
            c.smallest = std::fmin(c.smallest, radius);
        };
        if (const auto* mesh = dynamic_cast<const PolygonMesh*>(o)) {
            // A mesh without curvature estimates keeps zero counts and an infinite smallest
            // radius.
            if (mesh->vertexCurvatures)
                for (int v = 0; v < mesh->vertexCount; ++v)
                    if (mesh->vertices[v].hasFaces)
                        add(mesh->vertexCurvatures[v]);
            continue;
        }
        const auto* b = dynamic_cast<const Bezier*>(o);
        if (!b || !b->evaluated || !b->sampleCurvatures)
            continue;
        const auto* quad = dynamic_cast<const QuadBezier*>(b);
        const size_t samples = quad ? quad->sampleCount() : TriBezier::sampleCount(b->resolution);
        for (size_t s = 0; s < samples; ++s)
            if (!quad || quad->sampleKept(s))
                add(b->sampleCurvatures[s]);
    }
    return out;
}
