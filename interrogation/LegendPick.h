#pragma once

// Mouse picking and dragging of the legend's ramp stops; plain math, no drawing.
// Positions are widget pixels (origin top left, y downwards); width and height the widget size.

// Stop index 0 .. 4 under the mouse, -1 outside the legend's zone, -2 inside it on no stop.
int pickLegendStop(int x, int y, int width, int height);
// Moves ramp stop `stop` (0 .. 4) to the scale position under the mouse height y,
// as far as its neighbours allow; moving an end stop stretches the interior ones.
void dragLegendStop(int stop, int y, int height);
