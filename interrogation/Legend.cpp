#include "interrogation/Legend.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/NumberText.h"
#include "interrogation/ColourBands.h"
#include "interrogation/ColourScale.h"
#include "interrogation/LegendFont.h"
#include "interrogation/LegendLayout.h"

namespace {

// Device height of the normalised scale position s: 0 at the bottom of the bar, 1 at its top.
double legendHeight(double s) { return -(1 - s) * legendBottom - s * legendTop; }

}  // namespace

void formatLegendNumber(double value, char (&text)[LegendLabelSize])
{
    formatSignificant(value, ShownDigits, text, sizeof text);
}

void drawLegendNumber(double x, double y, double value, double advance, const float* colour)
{
    char text[LegendLabelSize];
    formatLegendNumber(value, text);
    drawLegendText(x, y, text, advance, colour);
}

void drawKeyRow(double x, double y, const float* colour, const char* text, const float* textColour)
{
    glColor3fv(colour);
    glBegin(GL_LINES);
    glVertex2d(x, y + 0.012);
    glVertex2d(x + 0.06, y + 0.012);
    glEnd();
    drawLegendText(x + 0.08, y, text, legendAdvance, textColour);
}

void drawLegendText(double x, double y, const char* text, double advance, const float* colour)
{
    glColor3fv(colour);
    for (const char* c = text; *c; ++c) {
        // A raster position per character: the font's own advance is not used.
        glRasterPos2f(float(x), float(y));
        drawLegendCharacter(static_cast<unsigned char>(*c));
        x += advance;
    }
}

void beginDeviceDrawing()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void endDeviceDrawing()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void curvatureKindLabel(int kind, char (&text)[64])
{
    if (kind == WeightedCurvature)
        std::snprintf(text, sizeof text, "%s %g K + %g H^2", curvatureKindName(kind), weightGauss, weightMean);
    else
        std::snprintf(text, sizeof text, "%s", curvatureKindName(kind));
}

void beginOverlay()
{
    beginDeviceDrawing();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void endOverlay()
{
    glPopAttrib();
    endDeviceDrawing();
}

void drawCurvatureLegend(const float* textColour)
{
    beginDeviceDrawing();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    // Bar, marks and numbers all lie in z = 0: without the depth test each part is
    // drawn over the one before, so the marks cross the bar visibly.
    glDisable(GL_DEPTH_TEST);

    const int pieces = 20;
    const double left = legendX, right = legendX + legendWidth;
    glBegin(GL_QUADS);
    if (colourBandsShown) {
        // The map in bands: the bar too, one flat piece a band.
        const std::vector<double> edges = colourBandEdges();
        for (size_t k = 0; k <= edges.size(); ++k) {
            const double a = k == 0 ? 0.0 : edges[k - 1], b = k == edges.size() ? 1.0 : edges[k];
            float rgb[3];
            colourBandColour(a, edges, rgb);
            glColor3fv(rgb);
            glVertex2d(right, legendHeight(a));
            glVertex2d(left, legendHeight(a));
            glVertex2d(left, legendHeight(b));
            glVertex2d(right, legendHeight(b));
        }
    }
    for (int i = 0; i < pieces && !colourBandsShown; ++i) {
        const double a = double(i) / pieces, b = double(i + 1) / pieces;
        glColor3fv(curvatureColour(scaleValueAt(a)));
        glVertex2d(right, legendHeight(a));
        glVertex2d(left, legendHeight(a));
        glColor3fv(curvatureColour(scaleValueAt(b)));
        glVertex2d(left, legendHeight(b));
        glVertex2d(right, legendHeight(b));
    }
    glEnd();

    glColor3fv(textColour);
    glLineWidth(4);
    glBegin(GL_LINES);
    for (int k = 0; k < RampStopCount; ++k) {
        glVertex2d(legendX - 0.5 * legendWidth, legendHeight(rampStops[k]));
        glVertex2d(legendX + 1.5 * legendWidth, legendHeight(rampStops[k]));
    }
    glEnd();

    // The stops' values, top to bottom, beside their marks. Their places and
    // steps depend on the size of the view in pixels.
    int viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const LegendLabels labels = layoutLegendLabels(viewport[2], viewport[3], boundLow, boundHigh, scaleValueAt);
    for (int k = 0; k < labels.count; ++k)
        drawLegendText(labels.labels[k].x, labels.labels[k].y, labels.labels[k].text, labels.advance, textColour);

    // The kind's and the scale's names above the bar, clear of the top number;
    // moved left as far as it needs to end inside the view.
    char kind[64], name[96];
    curvatureKindLabel(curvatureKind, kind);
    std::snprintf(name, sizeof name, "%s, %s", kind, scaleModeName(scaleMode));
    const double width = double(std::strlen(name)) * labels.advance;
    drawLegendText(std::max(-1.0, std::min(legendX, 0.98 - width)), labels.nameY, name, labels.advance, textColour);

    glPopAttrib();
    endDeviceDrawing();
}
