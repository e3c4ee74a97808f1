#pragma once

#include <vector>

// The bound of the Robust scale: quantiles of the values the map shows, so
// that a few extreme samples do not take the whole ramp.

// Values of `kind` at every sample of every evaluated Bezier patch and at
// every vertex of every mesh (its estimate) the view shows (its group not
// hidden), as the map shows them (negated where the patch's normals are flipped
// and the kind changes sign with the normal); values that are not finite are
// left out.
void shownCurvatureValues(int kind, std::vector<double>& out);

// The values of ranks r = floor(tail (n - 1)) and n - 1 - r of the n values in
// ascending order (tail in [0, 0.5]); false, with low and high untouched, when
// there are none. Reorders `values`.
bool quantileBound(std::vector<double>& values, double tail, double* low, double* high);

// The area quantiles of the scene's shown values: false, with low and high
// untouched, without a finite sample.
bool robustCurvatureBound(int kind, double tail, double* low, double* high);

// A sample's value and the surface area its cell stands for: a quarter of each
// sample cell (a third of each triangle) around it, so that samples crowded at
// a collapsed edge or a pole weigh as little as the surface they cover.
struct AreaValue {
    double value, area;
};
// shownCurvatureValues with the areas; samples of no area are left out.
void shownCurvatureAreas(int kind, std::vector<AreaValue>& out);

// The values below which `tail` and 1 - tail of the total area lie (tail in
// [0, 0.5]); false, with low and high untouched, without any area. Sorts `values`.
bool areaQuantileBound(std::vector<AreaValue>& values, double tail, double* low, double* high);

// The values at the area fractions tail + k (1 - 2 tail) / (count - 1), k = 0 ..
// count - 1, of values sorted by areaQuantileBound: the breaks of a scale that
// gives each of count - 1 steps an equal share of the area.
void areaBreaks(const std::vector<AreaValue>& sorted, double tail, double* breaks, int count);

// The largest share of the area that one band of the colour ramp (between two
// neighbouring stops) takes under the bound [low, high], from sorted values.
double largestBandShare(const std::vector<AreaValue>& sorted, double low, double high);
