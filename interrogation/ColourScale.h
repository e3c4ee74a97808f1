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
    HistogramScale = 4,  // the robust bound in steps of equal area: each colour band an equal share
};
constexpr int ScaleModeCount = 5;
// The scale's name as the menu and the legend show it; "" outside the modes.
const char* scaleModeName(int mode);
constexpr double RobustTail = 0.005;  // fraction of the surface's area left out at each end
extern int scaleMode;                 // AutomaticScale at program start
// The user chose the scale (menu, snapshot option): every load keeps it. Until
// then each load sets its default: Automatic for scene files, Robust or
// Histogram for imported models.
extern bool scaleModeChosen;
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
// The Histogram scale's breaks: values at equal steps of area, boundLow first
// and boundHigh last; in use while scaleMode is HistogramScale.
constexpr int HistogramBreakCount = 33;
extern double histogramBreaks[HistogramBreakCount];
extern bool histogramReady;  // the breaks are those of the active bound
double normalizeCurvature(double value);  // into [0, 1] by the active bound
// The value at normalised position t of the active scale (the legend's numbers).
double scaleValueAt(double t);
const float* curvatureColour(double value);  // valid until the next call
void setCurvatureBound(double low, double high);  // prints the bound line
