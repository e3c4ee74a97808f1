#include "interrogation/LegendPick.h"

#include "interrogation/ColourScale.h"
#include "interrogation/Legend.h"

namespace {

constexpr double pickTolerance = 0.01;
constexpr double interiorGap = 0.01;  // an interior stop keeps this far from its neighbours
constexpr double endGap = 0.05;       // the end stops keep this far from each other

// Downward distance below the view centre, in device units, of scale position s.
double stopDepth(double s) { return legendBottom + (legendTop - legendBottom) * s; }

}  // namespace

int pickLegendStop(int x, int y, int width, int height)
{
    const int hw = width / 2;
    const int hh = height / 2;
    const double gx = double(x - hw) / hw;
    const double gy = double(y - hh) / hh;  // grows downwards, like stopDepth
    if (gx < legendX - 0.5 * legendWidth - pickTolerance || gx > legendX + 1.5 * legendWidth + pickTolerance)
        return -1;
    const double* s = rampStops;
    if (gy < stopDepth(s[RampStopCount - 1]) - pickTolerance || gy > stopDepth(s[0]) + pickTolerance)
        return -1;
    for (int k = 0; k < RampStopCount; ++k) {
        const double g = stopDepth(s[k]);
        if (g - pickTolerance < gy && gy < g + pickTolerance)
            return k;
    }
    return -2;
}

void dragLegendStop(int stop, int y, int height)
{
    if (stop < 0 || stop >= RampStopCount)
        return;
    const int hh = height / 2;
    const double gy = double(y - hh) / hh;
    const double d = (gy - legendBottom) / (legendTop - legendBottom);
    double* s = rampStops;
    const int last = RampStopCount - 1;
    if (stop > 0 && stop < last) {
        if (s[stop - 1] + interiorGap < d && d < s[stop + 1] - interiorGap)
            s[stop] = d;
        return;
    }
    if (stop == 0 && d > s[last] - endGap)
        return;
    if (stop == last && d < s[0] + endGap)
        return;
    // The interior stops keep their relative places between the ends.
    double relative[RampStopCount];
    for (int k = 1; k < last; ++k)
        relative[k] = (s[k] - s[0]) / (s[last] - s[0]);
    s[stop] = d;
    for (int k = 1; k < last; ++k)
        s[k] = s[0] + relative[k] * (s[last] - s[0]);
}
