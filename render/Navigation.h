#pragma once

#include "geometry/Geometry.h"
#include "scene/SceneStore.h"

// Left-button navigation: trackball rotation, zoom (Shift), pan (Alt), and the
// drag of the legend's stops while the curvature map or the needles are shown.
// Handlers change only the view state; the widget repaints afterwards.

// Qt's values, compared as plain ints so this folder needs no Qt.
constexpr int LeftButton = 0x1;
constexpr int MiddleButton = 0x4;
constexpr int ShiftModifier = 0x02000000;
constexpr int ControlModifier = 0x04000000;
constexpr int AltModifier = 0x08000000;

extern double lastPoint[3];        // trackball point of the last rotation step
extern int lastMouseX, lastMouseY;  // last position used by the zoom and pan steps
extern bool zoomStarted, panStarted;  // the zoom / pan drag has its starting position
extern int draggedStop;  // legend stop being dragged (0 .. 4), negative when none
extern bool middlePanning;  // a middle-button drag pans, as in CAD viewers

// Widget pixel (origin top left) to the trackball: on the unit sphere inside the
// inscribed circle, (X, Y, 0) outside it.
void trackballPoint(int x, int y, double out[3]);
void startRotation(int x, int y);
// Zoom: vertical moves scale zoomFactor by 0.5 % per pixel, upwards enlarges.
void zoomStep(int x, int y);
// Pan: 0.5 % of viewSize per pixel; the scene follows the mouse.
void panStep(int x, int y);
// The middle button's pan: the scene point under the mouse stays under it.
void grabPanStep(int x, int y);

// The viewing line through the centre of widget pixel (x, y), in object
// coordinates (Euclidean, w = 1): `from` on the nearest plane of the visible
// depth slab, `to` on the farthest. `orientation` is the modelview matrix as
// the view keeps it (column-major, without zoom and centring).
void pickSegment(int x, int y, const double orientation[16], Vec4* from, Vec4* to);

void mousePressed(int button, int buttons, int x, int y, int modifiers);
void mouseMoved(int x, int y, int modifiers);
void mouseReleased(int button, int x, int y, int modifiers);

// The mouse wheel: `notches` (120 per step of a usual wheel, positive away from
// the user) scale zoomFactor by 1.2 a step, about the scene point under widget
// pixel (x, y), which stays where it is on screen. Within the zoom's limits
// (positive and finite), as a zoom drag.
void wheelZoom(int x, int y, double notches);

// The seven standard views. Ondrix's z is up as in CAD: Front looks along +y,
// Top down along -z (the orientation of a load), Isometric from (1, -1, 1).
enum StandardView { FrontView, BackView, TopView, BottomView, LeftView, RightView, IsometricView };
constexpr int StandardViewCount = 7;
// The modelview matrix (column-major, orientation only) of a standard view.
void standardOrientation(int view, double orientation[16]);

// The box of what is drawn (the surfaces, not their nets, as a load frames
// them) of the patches of shown groups. False when none is.
bool shownSceneBox(SceneBox* box);
// Fit All: under `orientation` (the modelview matrix as the view keeps it), the
// zoom and pan that make the drawn scene fill FitFraction of the view, and a
// depth slab deep enough to hold it; the projection is set. False (nothing
// changes) when nothing is drawn.
constexpr double FitFraction = 0.9;
bool fitView(const double orientation[16]);
// Deepens the visible depth slab, if needed, to hold the drawn scene at the
// current zoom (a zoomed-in view must not cut off the scene's near parts).
void deepenForZoom();
