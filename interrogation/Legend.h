#pragma once

// The colour legend in normalised device coordinates, lower right of the view.
constexpr double legendX = 0.7;       // left edge of the bar
constexpr double legendWidth = 0.02;  // width of the bar
constexpr double legendTop = 0.5;     // top, as a distance below the view centre
constexpr double legendBottom = 0.9;  // bottom, as a distance below the view centre

void drawCurvatureLegend(const float* textColour);
void drawLegendNumber(double x, double y, double value, double advance, const float* colour);
