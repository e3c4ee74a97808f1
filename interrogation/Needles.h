#pragma once

#include "objects/Geometry.h"

// Section planes from "IN.Clipping": needles are drawn only in slabs around them.
extern int clipPlaneCount;   // 0 (or below): no planes, every sample has its needle
extern double* clipPlanes;   // per plane a unit normal and offset (a, b, c, d): n.p = d
extern double* clipWidths;   // per plane the slab half-width

bool outsideSections(const Vec4* point);  // true: leave this sample's needle out
