#pragma once

#include <vector>

// The curvature colour scale in discrete bands: the bands' edges at the
// legend's stops, or 8 or 16 equal bands; each band in the ramp's colour at
// its middle.
enum BandChoice { BandsAtStops = 0, EightBands = 1, SixteenBands = 2 };
constexpr int BandChoiceCount = 3;
extern int bandChoice;         // BandsAtStops at start, kept across loads
extern bool colourBandsShown;  // the map is banded: the legend's bar is too

// The edges as normalised scale positions strictly between 0 and 1, ascending.
std::vector<double> colourBandEdges();
// The colour of the band that holds the normalised position t.
void colourBandColour(double t, const std::vector<double>& edges, float rgb[3]);
