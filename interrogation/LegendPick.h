#pragma once

// Mouse picking and dragging of the legend's ramp stops; plain math, no drawing.
// Stop index 0 .. 4 under the mouse, -1 outside the legend's zone, -2 inside it on no stop.
int pickLegendStop(int x, int y, int width, int height);
// Moves ramp stop `stop` towards the mouse height y (widget pixels).
void dragLegendStop(int stop, int y, int height);
