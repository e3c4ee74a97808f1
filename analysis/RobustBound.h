#pragma once

#include <vector>

// The bound of the Robust scale: quantiles of the values the map shows, so
// that a few extreme samples do not take the whole ramp.

// Values of `kind` at every sample of every evaluated Bezier patch and at
// every vertex of every mesh (its estimate) of the scene, as the map shows them (negated where the patch's normals are flipped
// and the kind changes sign with the normal); values that are not finite are
// left out.
void shownCurvatureValues(int kind, std::vector<double>& out);

// The values of ranks r = floor(tail (n - 1)) and n - 1 - r of the n values in
// ascending order (tail in [0, 0.5]); false, with low and high untouched, when
// there are none. Reorders `values`.
bool quantileBound(std::vector<double>& values, double tail, double* low, double* high);

// Both for the scene: false, with low and high untouched, without a finite sample.
bool robustCurvatureBound(int kind, double tail, double* low, double* high);
