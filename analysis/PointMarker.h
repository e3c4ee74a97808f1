#pragma once

#include "analysis/PointReading.h"

// The marker of a point reading: a small cross on the surface point and the
// values beside it, over the frame. Drawn every frame under the current
// matrices (outside the scene's display list), so it follows every turn, zoom
// and pan without a rebuild.
void drawPointMarker(const PointReading& reading, const float* textColour);
