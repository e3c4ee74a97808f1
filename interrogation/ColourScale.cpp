/*
 * Turns a curvature value into a colour in two steps: normalizeCurvature places it in [0, 1] by
 * the active bound, then curvatureColour blends the two ramp colours around that position.
 * scaleValueAt goes the other way, from position to value. They share the bound, the histogram
 * breaks and the ramp stops as globals, so setCurvatureBound comes before any lookup: while both
 * bounds are 0, every value lands at 0.5.
 */
#include "interrogation/ColourScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int curvatureKind = GaussCurvature;
int scaleMode = AutomaticScale;
bool scaleModeChosen = false;
double manualLow = 0, manualHigh = 0;
double userMin = 0, userMax = 0;
int userMinGiven = 0, userMaxGiven = 0;
double boundLow = 0, boundHigh = 0;
double histogramBreaks[HistogramBreakCount];
bool histogramReady = false;
double rampStops[RampStopCount] = {0.0, 0.25, 0.5, 0.75, 1.0};
const float rampColours[RampStopCount][3] = {
    {0.0f, 0.0f, 0.85f}, {0.0f, 0.9f, 0.9f}, {0.0f, 0.75f, 0.0f}, {0.9f, 0.9f, 0.0f}, {0.85f, 0.0f, 0.0f}};

// Leaves histogramBreaks and histogramReady as they are; they have to be brought in line with a
// new bound separately.
void setCurvatureBound(double low, double high)
{
    boundLow = low;
    boundHigh = high;
    std::printf("Curvature bound: [%.10f .. %.10f] \n", low, high);
}

const char* scaleModeName(int mode)
{
    static const char* const names[ScaleModeCount] = {"Automatic", "Symmetric", "Robust", "Manual", "Histogram"};
    return mode >= 0 && mode < ScaleModeCount ? names[mode] : "";
}

static bool histogramInUse() { return scaleMode == HistogramScale && histogramReady; }

// Reversing the normal negates both principal curvatures, so their product and the squared mean
// keep their sign.
bool changesSignWithNormal(int kind) { return kind != GaussCurvature && kind != WeightedCurvature; }

const char* curvatureKindName(int kind)
{
    static const char* const names[CurvatureKindCount] = {"Gaussian", "Mean", "Maximum Principal",
                                                          "Minimum Principal", "Weighted"};
    return kind >= 0 && kind < CurvatureKindCount ? names[kind] : "";
}

double curvatureValue(const CurvatureRecord* records, int index, int kind)
{
    const CurvatureRecord& r = records[index];
    switch (kind) {
    case MeanCurvature:
        return r.mean;
    case MaxCurvature:
        return r.maxPrincipal;
    case MinCurvature:
        return r.minPrincipal;
    case WeightedCurvature:
        return weightMean * (r.mean * r.mean) + weightGauss * r.gauss;
    default:
        return r.gauss;
    }
}

double normalizeCurvature(double value)
{
    double lo = boundLow, hi = boundHigh;
    // A sample without a defined curvature (NaN) sits in the middle of the scale,
    // like every value under a bound too narrow to tell values apart.
    if (std::fabs(hi - lo) < 1e-7 || std::isnan(value))
        return 0.5;
    if (value > hi)
        return 1.0;
    if (value < lo)
        return 0.0;
    if (histogramInUse()) {
        // Linear within each step between two breaks; a step of no width (a
        // value that much of the surface has) takes the middle of its steps.
        const double* b = histogramBreaks;
        const double* first = std::lower_bound(b, b + HistogramBreakCount, value);
        const double* last = std::upper_bound(b, b + HistogramBreakCount, value);
        const int steps = HistogramBreakCount - 1;
        // The value equals one or more breaks: if breaks 4 to 6 all hold it, the result is 0.5 *
        // (4 + 6) / 32 = 0.15625.
        if (first != last)
            return 0.5 * (double(first - b) + double(last - 1 - b)) / steps;
        const int k = int(first - b);  // b[k - 1] < value < b[k]
        if (k <= 0)
            return 0.0;
        if (k >= HistogramBreakCount)
            return 1.0;
        // The strict inequalities keep the divisor above zero. Halfway between breaks 8 and 9, k
        // is 9 and the result 8.5 / 32.
        return (k - 1 + (value - b[k - 1]) / (b[k] - b[k - 1])) / steps;
    }
    return (value - lo) / (hi - lo);
}

double scaleValueAt(double t)
{
    if (!histogramInUse())
        return (1 - t) * boundLow + t * boundHigh;
    const int steps = HistogramBreakCount - 1;
    const double at = std::clamp(t, 0.0, 1.0) * steps;
    // At t = 1, at is 32; holding k at 31 makes the next line end on the last break instead of
    // reading past the array.
    const int k = std::min(int(at), steps - 1);
    return histogramBreaks[k] + (at - k) * (histogramBreaks[k + 1] - histogramBreaks[k]);
}

const float* curvatureColour(double value)
{
    // Shared by all calls, so a caller that needs two colours at once must copy the first.
    static float colour[3];
    double t = normalizeCurvature(value);
    const double* s = rampStops;
    int stop = -1;  // a ramp colour taken as it is
    int i = 0;
    if (t >= s[RampStopCount - 1])
        stop = RampStopCount - 1;
    else if (t <= s[0])
        stop = 0;
    else
        while (i < RampStopCount - 2 && !(t <= s[i + 1]))
            ++i;
    if (stop >= 0) {
        colour[0] = rampColours[stop][0];
        colour[1] = rampColours[stop][1];
        colour[2] = rampColours[stop][2];
        return colour;
    }
    // With the default stops, t = 0.3 gives i = 1 and e = 0.2: four fifths cyan, one fifth green.
    // Strictly increasing stops keep the divisor nonzero.
    float e = float((t - s[i]) / (s[i + 1] - s[i]));
    for (int c = 0; c < 3; ++c)
        colour[c] = (1.0f - e) * rampColours[i][c] + e * rampColours[i + 1][c];
    return colour;
}
