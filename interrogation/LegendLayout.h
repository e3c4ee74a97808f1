#pragma once

// Where the colour legend's numbers go in a view of width x height pixels, so
// that they stay legible at any size. Plain math, no drawing.

constexpr int LegendCharPixels = 7;     // narrowest character step: glyphs are at most 6 pixels wide
constexpr int LegendLinePixels = 13;    // narrowest line step: the glyphs' height
constexpr int LegendLabelCount = 5;     // one a ramp stop, top to bottom

struct LegendLabel {
    double x, y;    // device position of the first character (raster position)
    double value;   // the curvature value it reads
    char text[20];  // as it reads it: 4 significant digits, more where neighbours would read the same
};

struct LegendLabels {
    int count;       // labels shown, 1 .. LegendLabelCount
    double advance;  // device units from one character to the next
    LegendLabel labels[LegendLabelCount];
    double nameY;    // device height of the kind's name above the bar, clear of the top number
};

// The labels of the ramp stops (rampStops) over the bound [low, high]: at
// each stop's height, the value that stop's colour stands for; the quarter
// points while the stops are where they start. From about 700 x 300 pixels
// up they stand right of the bar, 0.02 apart, all five; a narrower view gives
// wider steps and puts them left of the bar when they would leave the view, a
// lower one leaves out every other label, then all but the ends, then all but
// the top, so that no two overlap. Stops dragged closer than a line apart
// move their numbers apart just as far as that takes, in order.
// `valueAt`, where given, reads the value at each normalised position instead
// of the straight line from low (0) to high (1): the Histogram scale's steps.
LegendLabels layoutLegendLabels(int width, int height, double low, double high,
                                double (*valueAt)(double) = nullptr);
