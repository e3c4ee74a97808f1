#pragma once

#include <QGLWidget>
#include <vector>

// A small real OpenGL context for drawing tests: an orthographic view of the
// rectangle [left, right] x [bottom, top] (z in [-1, 1]) on width x height pixels,
// seen from +z, read back after drawing.
class GlCanvas {
public:
    GlCanvas(int width, int height, double left, double right, double bottom, double top);
    // Clears to black and sets the view, white colour, no lighting or depth test;
    // back faces culled when asked (counter-clockwise is the front).
    void begin(bool cullBackFaces);
    // Reads the frame back.
    void finish();
    // The pixel under the point (x, y) of the view rectangle, 0..255 per channel.
    const unsigned char* rgb(double x, double y) const;
    // Brightest channel of that pixel.
    int level(double x, double y) const;
    // Brightest level in the 3 x 3 pixels around (x, y): thin lines land on one of them.
    int levelNear(double x, double y) const;

    const int width, height;

private:
    const double left, right, bottom, top;
    QGLWidget widget;
    std::vector<unsigned char> pixels;
};
