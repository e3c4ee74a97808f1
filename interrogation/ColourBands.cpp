/*
 * Splits the colour scale into bands: colourBandEdges gives the inner edges, and colourBandColour
 * finds the band around a position and asks curvatureColour for its one colour.
 */
#include "interrogation/ColourBands.h"

#include <algorithm>

#include "interrogation/ColourScale.h"

int bandChoice = BandsAtStops;
bool colourBandsShown = false;

std::vector<double> colourBandEdges()
{
    std::vector<double> edges;
    if (bandChoice == EightBands || bandChoice == SixteenBands) {
        // Only inner edges are listed, so 8 bands give 7 edges, 1/8 to 7/8.
        const int n = bandChoice == EightBands ? 8 : 16;
        for (int i = 1; i < n; ++i)
            edges.push_back(double(i) / n);
        return edges;
    }
    for (double s : rampStops)
        if (s > 0 && s < 1)
            edges.push_back(s);
    return edges;
}

void colourBandColour(double t, const std::vector<double>& edges, float rgb[3])
{
    // A position on an edge belongs to the band above: with edges 0.25, 0.5 and 0.75, t = 0.25
    // gives b = 1 and middle 0.375.
    const size_t b = size_t(std::upper_bound(edges.begin(), edges.end(), t) - edges.begin());
    const double low = b == 0 ? 0.0 : edges[b - 1], high = b == edges.size() ? 1.0 : edges[b];
    const double middle = (low + high) / 2;
    const float* c = curvatureColour(boundLow + middle * (boundHigh - boundLow));
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
}
