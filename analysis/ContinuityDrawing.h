#pragma once

#include "analysis/Continuity.h"

// View > Boundary Continuity: the display state of the pass and its drawing.
extern bool continuityShown;               // off after every load
extern ContinuityReport continuityReport;  // of the last pass, for the loaded scene
// The shared boundary (index into continuityReport.shared) drawn wider, in
// white over black, as chosen in the window's continuity table; -1 for none.
extern int highlightedBoundary;
// Changes whenever the pass, its classes or its display change, so that a
// table of it can tell it is stale.
extern unsigned long continuityVersion;
// Sets it (-1, or an index of a shared boundary) and marks the scene for
// drawing; `midpoint` (when given) gets the boundary's point at half its
// length, in object coordinates. False, with nothing highlighted, for any other index.
bool highlightBoundary(int index, Vec4* midpoint);

// Turning it on runs the pass over the scene and prints its lines and time;
// either way the scene is rebuilt.
void toggleContinuity();
// New thresholds: printed, and while shown the last pass's lines printed and
// drawn again in their new classes.
void setContinuityThresholds(const ContinuityThresholds& thresholds);
// Off, and the last pass forgotten (the scene it measured is gone).
void resetContinuity();

// Every shared boundary in its class's colour, every open one in grey, after
// the patches (which step back behind them by a polygon offset). Inside the
// scene's display list.
void drawContinuity();
// The key in the lower left of the view: each class's colour and threshold.
void drawContinuityKey(const float* textColour);
// The colour of a class (red, green, blue in 0 .. 1).
const float* continuityColour(int continuityClass);
