/*
 * Builds curvature needles, segments from a surface sample along its normal, either sent straight
 * to OpenGL or stored as six floats for a vertex array. Both ways apply the same slab and
 * finiteness tests first, so they leave out the same samples.
 */
#include "interrogation/Needles.h"

#include <GL/gl.h>

#include <cmath>
#include <cstddef>

#include "interrogation/ColourScale.h"

int clipPlaneCount = 0;
double* clipPlanes = nullptr;
double* clipWidths = nullptr;

bool outsideSections(const Vec4* point)
{
    // No planes (a count of 0 or below): every sample keeps its needle.
    if (clipPlaneCount <= 0)
        return false;
    for (int i = 0; i < clipPlaneCount; ++i) {
        const double* plane = clipPlanes + 4 * size_t(i);
        double distance = plane[0] * point->x + plane[1] * point->y + plane[2] * point->z - plane[3];
        // One slab is enough to keep the needle. With plane (0, 0, 1, 2) and width 0.5, z = 2.3
        // lies 0.3 away and stays; z = 2.5 is out, as the comparison is strict.
        if (std::fabs(distance) < clipWidths[i])
            return false;
    }
    return true;
}

void drawNeedle(const Vec4* point, const Vec4* normal, double value, double scale)
{
    if (outsideSections(point) || !std::isfinite(value))
        return;
    Vec4 end;
    combine(1.0, point, scale * value, normal, &end);
    glColor3fv(curvatureColour(value));
    glVertex3dv(&point->x);
    glVertex3dv(&end.x);
}

bool needleEnds(const Vec4* point, const Vec4* normal, double value, double scale, float ends[6])
{
    if (outsideSections(point) || !std::isfinite(value))
        return false;
    Vec4 end;
    combine(1.0, point, scale * value, normal, &end);
    const double xyz[6] = {point->x, point->y, point->z, end.x, end.y, end.z};
    for (int i = 0; i < 6; ++i)
        ends[i] = float(xyz[i]);
    return true;
}
