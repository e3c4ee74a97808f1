#include "interrogation/Legend.h"

#include <GL/gl.h>
#include <GL/freeglut_std.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>

#include "interrogation/ColourScale.h"

namespace {

// 0: not tried yet, 1: freeglut initialised, -1: no font for this run.
int fontState = 0;

// freeglut ends the process itself when glutInit cannot open its display (or
// finds no GLX there), and when glutBitmapCharacter runs before glutInit. So the
// display is tried first, and glutInit gets its own command line, never ours.
bool bitmapFontReady()
{
    if (fontState == 0) {
        fontState = -1;
        if (Display* display = XOpenDisplay(nullptr)) {
            if (glXQueryExtension(display, nullptr, nullptr))
                fontState = 1;
            XCloseDisplay(display);
        }
        if (fontState == 1) {
            static char programName[] = "ondrix";
            static char* arguments[] = {programName, nullptr};
            int argumentCount = 1;
            glutInit(&argumentCount, arguments);
        } else {
            std::printf("No X display for the legend font: the colour legend is drawn without numbers.\n");
        }
    }
    return fontState == 1;
}

// Device height of the normalised scale position s: 0 at the bottom of the bar, 1 at its top.
double legendHeight(double s) { return -(1 - s) * legendBottom - s * legendTop; }

}  // namespace

void formatLegendNumber(double value, char (&text)[LegendLabelSize])
{
    // "%.4f" of a magnitude of 10^12 or more may not fit; those read in exponent form.
    const char* format = std::fabs(value) < 1e12 || std::isnan(value) ? "%.4f" : "%.4e";
    std::snprintf(text, sizeof text, format, value);
}

void drawLegendNumber(double x, double y, double value, double advance, const float* colour)
{
    glColor3fv(colour);
    if (!bitmapFontReady())
        return;
    char text[LegendLabelSize];
    formatLegendNumber(value, text);
    for (const char* c = text; *c; ++c) {
        // A raster position per character: the font's own advance is not used.
        glRasterPos2f(float(x), float(y));
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, *c);
        x += advance;
    }
}

void drawCurvatureLegend(const float* textColour)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);

    const int pieces = 20;
    const double left = legendX, right = legendX + legendWidth;
    glBegin(GL_QUADS);
    for (int i = 0; i < pieces; ++i) {
        const double a = double(i) / pieces, b = double(i + 1) / pieces;
        glColor3fv(curvatureColour((1 - a) * boundLow + a * boundHigh));
        glVertex2d(right, legendHeight(a));
        glVertex2d(left, legendHeight(a));
        glColor3fv(curvatureColour((1 - b) * boundLow + b * boundHigh));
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

    // Quarter points of the bound, top to bottom; they do not follow the marks.
    for (int j = 0; j < 5; ++j) {
        const double h = j * 0.25;
        drawLegendNumber(legendX + 2 * legendWidth, -(1 - h) * legendTop - h * legendBottom,
                         (1 - h) * boundHigh + h * boundLow, 0.02, textColour);
    }

    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
