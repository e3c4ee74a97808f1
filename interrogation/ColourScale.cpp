#include "interrogation/ColourScale.h"

#include <cstdio>

#include "scene/SceneStore.h"

int curvatureKind = GaussCurvature;
double userMin = 0, userMax = 0;
int userMinGiven = 0, userMaxGiven = 0;
double boundLow = 0, boundHigh = 0;
double rampStops[RampStopCount] = {0.0, 0.25, 0.5, 0.75, 1.0};
const float rampColours[RampStopCount][3] = {
    {0.0f, 0.0f, 0.85f}, {0.0f, 0.9f, 0.9f}, {0.0f, 0.75f, 0.0f}, {0.9f, 0.9f, 0.0f}, {0.85f, 0.0f, 0.0f}};

void setCurvatureBound(double low, double high)
{
    boundLow = low;
    boundHigh = high;
    std::printf("Curvature bound: [%.10f .. %.10f] \n", low, high);
}

void applyCurvatureBounds()
{
    int k = curvatureKind;
    double low = userMinGiven ? userMin : curvatureMin[k];
    double high = userMaxGiven ? userMax : curvatureMax[k];
    if (normalsFlipped && k != GaussCurvature && k != WeightedCurvature) {
        double t = low;
        low = -high;
        high = -t;
    }
    setCurvatureBound(low, high);
    sceneDirty = 1;
}

double curvatureValue(const CurvatureRecord*, int, int) { return 0.0; }

double normalizeCurvature(double) { return 0.5; }

const float* curvatureColour(double) { return rampColours[2]; }
