#pragma once

#include <cmath>
#include <vector>

#include "geometry/Curvature.h"

// Minimum radius: the regions whose smallest radius of curvature is below a
// limit (a tool's radius), in red over the shaded surface.

extern double minimumRadius;  // the limit, > 0; 1.0 at start, kept across loads

// 1 / max(|k1|, |k2|): infinite where the surface is flat, NaN where the
// curvature is undefined.
double smallestRadius(const CurvatureRecord& record);
// The value the drawing bands: the limit times the larger principal
// magnitude, at least 1 where the smallest radius is at most the limit.
double radiusRatio(const CurvatureRecord& record, double limit);

// Per patch (entries 1 .. patchCount): of the samples kept by its face (and
// mesh vertices of some face) with a defined curvature, how many have a
// smallest radius below `limit`, and the smallest radius met (infinite when none).
struct RadiusCounts {
    long below = 0, total = 0;
    double smallest = INFINITY;
};
std::vector<RadiusCounts> minimumRadiusCounts(double limit);
