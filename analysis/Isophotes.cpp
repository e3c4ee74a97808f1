/*
 * Draws lines of equal angle between normal and light by contouring a scalar field. The object
 * fills a shared mesh with points, triangles and the angle at each vertex, and each triangle is
 * then contoured at multiples of the step.
 */
#include "analysis/Isophotes.h"

#include <cmath>
#include <cstdio>

#include "interrogation/SurfaceField.h"
#include "objects/Object.h"
#include "scene/SceneStore.h"

double isophoteStep = DefaultIsophoteStep;

double isophoteAngleDegrees(const double n[3], const double l[3])
{
    const double along = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
    const double cx = n[1] * l[2] - n[2] * l[1], cy = n[2] * l[0] - n[0] * l[2], cz = n[0] * l[1] - n[1] * l[0];
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), along) * (180.0 / 3.14159265358979323846);
}

namespace {

struct IsophoteField : SurfaceField {
    double light[3];
    double value(const SamplePoint&, const SampleNormal& n, const CurvatureRecord*, bool) const override
    {
        const double normal[3] = {n.x, n.y, n.z};
        return isophoteAngleDegrees(normal, light);
    }
};

// Being shared, it holds only the latest object's data, so calls to isophoteSegments must not
// overlap.
FieldMesh gathered;  // reused by every object

}  // namespace

void isophoteSegments(Object* object, const double light[3], double step, std::vector<float>& segments)
{
    segments.clear();
    IsophoteField field;
    for (int c = 0; c < 3; ++c)
        field.light[c] = light[c];
    object->gatherField(field, gathered);
    ContourLevels levels;
    levels.step = step;
    const size_t triangles = gathered.triangles.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        // Three consecutive indices form a triangle; each selects one value and three consecutive
        // coordinates.
        const unsigned* corner = &gathered.triangles[3 * t];
        double p[3][3], v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = gathered.values[corner[k]];
            for (int c = 0; c < 3; ++c)
                p[k][c] = gathered.points[3 * size_t(corner[k]) + size_t(c)];
        }
        triangleContours(p, v, levels, segments);
    }
}

void scaleIsophoteStep(double factor)
{
    const double step = isophoteStep * factor;
    // A step that would leave the range is dropped, not clamped: doubling 80 gives 160, so 80
    // stays. Halving the default 10 six times lands exactly on the minimum.
    if (step >= MinIsophoteStep && step <= MaxIsophoteStep)
        isophoteStep = step;
    std::printf("Isophote step: %g degrees \n", isophoteStep);
    sceneDirty = 1;
}
