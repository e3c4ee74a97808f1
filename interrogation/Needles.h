#pragma once

#include "geometry/Geometry.h"

// Section planes from "IN.Clipping": needles are drawn only in slabs around them.
extern int clipPlaneCount;   // 0 (or below): no planes, every sample has its needle
extern double* clipPlanes;   // per plane a unit normal and offset (a, b, c, d): n.p = d
extern double* clipWidths;   // per plane the slab half-width

bool outsideSections(const Vec4* point);  // true: leave this sample's needle out

// One needle, inside glBegin(GL_LINES): from the sample point along its unit
// normal by scale x value, in the value's colour. Left out when the point lies
// outside every section slab or the value is not finite (no length to draw).
void drawNeedle(const Vec4* point, const Vec4* normal, double value, double scale);
// The two ends of that needle (x, y, z each) for a vertex array; false when it is left out.
bool needleEnds(const Vec4* point, const Vec4* normal, double value, double scale, float ends[6]);
