#pragma once

#include "geometry/Geometry.h"

// Left-button navigation: trackball rotation, zoom (Shift), pan (Alt), and the
// drag of the legend's stops while the curvature map or the needles are shown.
// Handlers change only the view state; the widget repaints afterwards.

// Qt's values, compared as plain ints so this folder needs no Qt.
constexpr int LeftButton = 0x1;
constexpr int ShiftModifier = 0x02000000;
constexpr int ControlModifier = 0x04000000;
constexpr int AltModifier = 0x08000000;

extern double lastPoint[3];        // trackball point of the last rotation step
extern int lastMouseX, lastMouseY;  // last position used by the zoom and pan steps
extern bool zoomStarted, panStarted;  // the zoom / pan drag has its starting position
extern int draggedStop;  // legend stop being dragged (0 .. 4), negative when none

// Widget pixel (origin top left) to the trackball: on the unit sphere inside the
// inscribed circle, (X, Y, 0) outside it.
void trackballPoint(int x, int y, double out[3]);
void startRotation(int x, int y);
// Zoom: vertical moves scale zoomFactor by 0.5 % per pixel, upwards enlarges.
void zoomStep(int x, int y);
// Pan: 0.5 % of viewSize per pixel; the scene follows the mouse.
void panStep(int x, int y);

// The viewing line through the centre of widget pixel (x, y), in object
// coordinates (Euclidean, w = 1): `from` on the nearest plane of the visible
// depth slab, `to` on the farthest. `orientation` is the modelview matrix as
// the view keeps it (column-major, without zoom and centring).
void pickSegment(int x, int y, const double orientation[16], Vec4* from, Vec4* to);

void mousePressed(int button, int buttons, int x, int y, int modifiers);
void mouseMoved(int x, int y, int modifiers);
void mouseReleased(int button, int x, int y, int modifiers);
