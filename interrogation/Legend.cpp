#include "interrogation/Legend.h"

void drawCurvatureLegend(const float*) {}
void drawLegendNumber(double, double, double, double, const float*) {}
