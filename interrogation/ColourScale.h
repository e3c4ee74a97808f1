#pragma once

#include "geometry/Curvature.h"

// The curvature colour scale: active bound, five-colour ramp with draggable stops.
extern int curvatureKind;     // kind shown by the map and the needles (Gaussian after every load)
// The kind's name as the menu and the legend show it; "" outside 0 .. 4.
const char* curvatureKindName(int kind);

// How applyCurvatureBounds (analysis/CurvatureBounds) chooses the bound. Kept across loads, like the
// manual bounds of the side file.
enum ScaleMode {
    AutomaticScale = 0,  // the side file's manual bounds, else the tracked range
    SymmetricScale = 1,  // [-m, m], m the larger magnitude of the automatic bound: green is 0
    RobustScale = 2,     // the 0.5 % and 99.5 % quantiles of the shown kind's samples
    ManualScale = 3,     // [manualLow, manualHigh] as given in the dialog
};
constexpr int ScaleModeCount = 4;
constexpr double RobustTail = 0.005;  // fraction of the samples left out at each end
extern int scaleMode;                 // AutomaticScale at program start
extern double manualLow, manualHigh;  // the bound of ManualScale, as shown (not mirrored by flips)
extern double userMin, userMax;  // manual bounds from "IN.crvBounds"
extern int userMinGiven, userMaxGiven;
extern double boundLow, boundHigh;  // active bound, set by setCurvatureBound (put back by restoreSceneAside)
constexpr int RampStopCount = 5;
extern double rampStops[RampStopCount];         // normalised stop positions, strictly increasing
extern const float rampColours[RampStopCount][3];  // blue, cyan, green, yellow, red

double curvatureValue(const CurvatureRecord* records, int index, int kind);
// Whether the kind changes sign with the normal (mean and principal curvatures);
// Gaussian and weighted curvature do not.
bool changesSignWithNormal(int kind);
double normalizeCurvature(double value);  // into [0, 1] by the active bound
const float* curvatureColour(double value);  // valid until the next call
void setCurvatureBound(double low, double high);  // prints the bound line
