#include "interrogation/Needles.h"

#include <cmath>
#include <cstddef>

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
        if (std::fabs(distance) < clipWidths[i])
            return false;
    }
    return true;
}
