#include "analysis/PointMarker.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "interrogation/Legend.h"

void drawPointMarker(const PointReading& reading, const float* textColour)
{
    if (!reading.shown)
        return;
    double modelview[16], projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double wx, wy, wz;
    if (viewport[2] <= 0 || viewport[3] <= 0 ||
        !gluProject(reading.point.x, reading.point.y, reading.point.z, modelview, projection, viewport, &wx, &wy,
                    &wz))
        return;
    // Device coordinates of the point and of one pixel.
    const double x = 2 * (wx - viewport[0]) / viewport[2] - 1, y = 2 * (wy - viewport[1]) / viewport[3] - 1;
    const double px = 2.0 / viewport[2], py = 2.0 / viewport[3];

    beginOverlay();
    // A black cross on a white one, to stand out on every colour of the map.
    const float white[3] = {1, 1, 1}, black[3] = {0, 0, 0};
    const float* colours[2] = {white, black};
    const double arms[2] = {7, 6}, widths[2] = {4, 2};
    for (int pass = 0; pass < 2; ++pass) {
        glLineWidth(float(widths[pass]));
        glColor3fv(colours[pass]);
        glBegin(GL_LINES);
        glVertex2d(x - arms[pass] * px, y);
        glVertex2d(x + arms[pass] * px, y);
        glVertex2d(x, y - arms[pass] * py);
        glVertex2d(x, y + arms[pass] * py);
        glEnd();
    }
    // The lines to the right of the cross, or to its left near the right edge.
    char lines[PointLabelLines][64];
    const int count = pointLabel(reading, lines);
    const double advance = 8 * px;  // the font's own width
    for (int k = 0; k < count; ++k) {
        int length = 0;
        while (lines[k][length])
            ++length;
        double left = x + 10 * px;
        if (left + length * advance > 1)
            left = x - 10 * px - length * advance;
        drawLegendText(left, y - (4 + 15 * k) * py, lines[k], advance, textColour);
    }
    endOverlay();
}
