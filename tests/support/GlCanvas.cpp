/*
 * Draws into the back buffer of a shown OpenGL widget and copies it into one byte array, which the
 * pixel lookups then read. A test calls begin, draws, calls finish and then looks up points.
 * Lookups see the last finish, or zeros before the first one.
 */
#include "tests/support/GlCanvas.h"

#include <GL/gl.h>

#include <QTest>
#include <algorithm>

#include <gtest/gtest.h>

GlCanvas::GlCanvas(int width, int height, double left, double right, double bottom, double top)
    : width(width), height(height), left(left), right(right), bottom(bottom), top(top),
      pixels(size_t(width) * height * 3)
{
    widget.resize(width, height);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget, 5000));
    widget.makeCurrent();
}

void GlCanvas::begin(bool cullBackFaces)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (cullBackFaces)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
}

void GlCanvas::finish()
{
    glFinish();
    glReadBuffer(GL_BACK);
    // Rows must be packed without padding, as rgb steps 3 * width bytes a row. At the default
    // alignment of 4, a width of 5 would take 16 bytes a row, not 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
}

const unsigned char* GlCanvas::rgb(double x, double y) const
{
    // Without the clamp, x = right would give px = width, one past the last column.
    int px = std::clamp(int((x - left) / (right - left) * width), 0, width - 1);
    int py = std::clamp(int((y - bottom) / (top - bottom) * height), 0, height - 1);
    return pixels.data() + 3 * (size_t(py) * width + px);
}

int GlCanvas::level(double x, double y) const
{
    const unsigned char* p = rgb(x, y);
    return std::max({p[0], p[1], p[2]});
}

int GlCanvas::levelNear(double x, double y) const
{
    const double dx = (right - left) / width, dy = (top - bottom) / height;
    int best = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            best = std::max(best, level(x + i * dx, y + j * dy));
    return best;
}
