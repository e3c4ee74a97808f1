#include "interrogation/LegendLayout.h"

#include <cstring>
#include <initializer_list>

#include "base/NumberText.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Legend.h"

namespace {

// Moves the labels' heights (top to bottom, y falling) apart until each is at
// least `gap` below the one above, as little as that takes in the least-squares
// sense: stops dragged close together keep their numbers legible, in order,
// each as near its mark as the others allow. With w[k] = y[k] + k gap the rule
// is that w does not rise; pooling the neighbours that break it into their mean
// gives the nearest such w.
void separateLabels(LegendLabels& out, double gap)
{
    const int n = out.count;
    double mean[LegendLabelCount];
    int size[LegendLabelCount];
    int blocks = 0;
    for (int k = 0; k < n; ++k) {
        mean[blocks] = out.labels[k].y + k * gap;
        size[blocks] = 1;
        ++blocks;
        while (blocks > 1 && mean[blocks - 2] < mean[blocks - 1]) {
            const int a = size[blocks - 2], b = size[blocks - 1];
            mean[blocks - 2] = (mean[blocks - 2] * a + mean[blocks - 1] * b) / (a + b);
            size[blocks - 2] = a + b;
            --blocks;
        }
    }
    int k = 0;
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < size[b]; ++i, ++k)
            out.labels[k].y = mean[b] - k * gap;
    // The lowest baseline stays in the view: the others move up with it.
    if (n > 0 && out.labels[n - 1].y < -1) {
        const double up = -1 - out.labels[n - 1].y;
        for (int j = 0; j < n; ++j)
            out.labels[j].y += up;
    }
}

}  // namespace

LegendLabels layoutLegendLabels(int width, int height, double low, double high, double (*valueAt)(double))
{
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    LegendLabels out;
    // One device unit is half the view in pixels.
    const double pixel = 2.0 / width;
    out.advance = 0.02 < LegendCharPixels * pixel ? LegendCharPixels * pixel : 0.02;

    // Neighbouring quarter points lie 0.1 device units apart: take every
    // first, second or fourth one, the densest choice whose lines do not meet.
    const double quarterPixels = 0.1 * height / 2;
    int step = 0;
    for (int s : {1, 2, 4})
        if (step == 0 && s * quarterPixels >= LegendLinePixels)
            step = s;

    out.count = 0;
    double values[LegendLabelCount];
    for (int j = 0; j < LegendLabelCount; j += step == 0 ? LegendLabelCount : step) {
        // Each label sits at its stop and reads the value there: the quarter
        // points until a stop is dragged.
        const double h = 1 - rampStops[RampStopCount - 1 - j];
        LegendLabel& label = out.labels[out.count];
        label.y = -(1 - h) * legendTop - h * legendBottom;
        label.value = valueAt ? valueAt(1 - h) : (1 - h) * high + h * low;
        values[out.count++] = label.value;
    }
    // The labels shown read distinct values distinctly, with as few digits as that takes.
    char texts[LegendLabelCount][LegendLabelSize];
    formatDistinct(values, out.count, texts);
    int longest = 0;
    for (int k = 0; k < out.count; ++k) {
        std::memcpy(out.labels[k].text, texts[k], sizeof texts[k]);
        const int length = int(std::strlen(texts[k]));
        longest = length > longest ? length : longest;
    }

    separateLabels(out, LegendLinePixels * 2.0 / height);

    // 0.06 above the top number, or a line and two pixels where that is less.
    const double line = (LegendLinePixels + 2) * 2.0 / height;
    const double top = out.count > 0 && out.labels[0].y > -legendTop ? out.labels[0].y : -legendTop;
    out.nameY = top + (line > 0.06 ? line : 0.06);

    const double right = legendX + 2 * legendWidth;
    if (right + longest * out.advance <= 1) {
        for (int k = 0; k < out.count; ++k)
            out.labels[k].x = right;
        return out;
    }
    // Too narrow for the right side: right-aligned, ending a few pixels left of
    // the marks.
    const double end = legendX - 0.5 * legendWidth - 3 * pixel;
    for (int k = 0; k < out.count; ++k) {
        double x = end - int(std::strlen(out.labels[k].text)) * out.advance;
        out.labels[k].x = x < -1 ? -1 : x;
    }
    return out;
}
