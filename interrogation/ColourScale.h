#pragma once

#include "interrogation/Curvature.h"

// The curvature colour scale: active bound, five-colour ramp with draggable stops.
extern int curvatureKind;     // kind shown by the map and the needles (Gaussian after every load)
extern double userMin, userMax;  // manual bounds from "IN.crvBounds"
extern int userMinGiven, userMaxGiven;
extern double boundLow, boundHigh;  // active bound, written only by setCurvatureBound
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
void applyCurvatureBounds();  // manual or tracked bound of curvatureKind; sets sceneDirty
