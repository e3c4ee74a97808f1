#include "analysis/RobustBound.h"

#include <algorithm>
#include <cmath>

#include "interrogation/ColourScale.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"

void shownCurvatureValues(int kind, std::vector<double>& out)
{
    out.clear();
    for (int i = 1; i <= patchCount; ++i) {
        if (const auto* mesh = dynamic_cast<const PolygonMesh*>(patches[i].object)) {
            // A mesh's estimates at its vertices of some face, as the map shows them.
            if (!mesh->vertexCurvatures || mesh->hidden)
                continue;
            const bool negate = mesh->normalFlipped && changesSignWithNormal(kind);
            for (int v = 0; v < mesh->vertexCount; ++v) {
                const double value = curvatureValue(mesh->vertexCurvatures, v, kind);
                if (mesh->vertices[v].hasFaces && std::isfinite(value))
                    out.push_back(negate ? -value : value);
            }
            continue;
        }
        const Bezier* patch = dynamic_cast<const Bezier*>(patches[i].object);
        if (!patch || !patch->evaluated || !patch->sampleCurvatures)
            continue;
        size_t count = 0;
        const QuadBezier* quad = dynamic_cast<const QuadBezier*>(patch);
        if (quad)
            count = quad->sampleCount();
        else if (dynamic_cast<const TriBezier*>(patch))
            count = TriBezier::sampleCount(patch->resolution);
        const bool negate = patch->normalFlipped && changesSignWithNormal(kind);
        for (size_t s = 0; s < count; ++s) {
            if (quad && !quad->sampleKept(s))
                continue;  // outside its trimmed face
            const double v = curvatureValue(patch->sampleCurvatures, int(s), kind);
            if (std::isfinite(v))
                out.push_back(negate ? -v : v);
        }
    }
}

bool quantileBound(std::vector<double>& values, double tail, double* low, double* high)
{
    if (values.empty())
        return false;
    tail = std::clamp(tail, 0.0, 0.5);
    const double last = double(values.size() - 1);
    // As many values left out at the top as at the bottom.
    const size_t lowRank = size_t(std::floor(tail * last));
    const size_t highRank = values.size() - 1 - lowRank;
    std::nth_element(values.begin(), values.begin() + long(lowRank), values.end());
    *low = values[lowRank];
    std::nth_element(values.begin(), values.begin() + long(highRank), values.end());
    *high = values[highRank];
    return true;
}

bool robustCurvatureBound(int kind, double tail, double* low, double* high)
{
    std::vector<double> values;
    shownCurvatureValues(kind, values);
    return quantileBound(values, tail, low, high);
}
