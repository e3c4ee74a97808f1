/*
 * Holds global curvature state: the two weights, which curvatureValue reads, and a flag that
 * beginCurvatureRange raises.
 */
#include "interrogation/Curvature.h"

// With weights 1 and 0 the weighted kind equals Gaussian curvature until setCurvatureWeights
// changes them.
double weightGauss = 1.0;
double weightMean = 0.0;
double curvatureMin[CurvatureKindCount];
double curvatureMax[CurvatureKindCount];
int rangeFresh = 1;

void beginCurvatureRange() { rangeFresh = 1; }

void setCurvatureWeights(double wGauss, double wMean)
{
    weightGauss = wGauss;
    weightMean = wMean;
}

double evaluateCurvature(const Vec4&, const DerivativeTable&, CurvatureRecord& out)
{
    out = {0, 0, 0, 0};
    return 0.0;
}

double det3(double, double, double, double, double, double, double, double, double) { return 0.0; }

double det4(const double*) { return 0.0; }

void recordCurvatureRange(const double*, int, int) {}
