#include "render/Navigation.h"

#include <algorithm>
#include <cmath>

#include "analysis/CurvatureBounds.h"
#include "interrogation/ColourScale.h"
#include "interrogation/LegendPick.h"
#include "interrogation/Stripes.h"
#include "objects/Object.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"

double lastPoint[3] = {0, 0, 0};
int lastMouseX = 0, lastMouseY = 0;
bool zoomStarted = false, panStarted = false;
int draggedStop = -1;
bool middlePanning = false;

namespace {

constexpr double pixelStep = 0.005;
// A move of 190 pixels down already shrinks 20 times; longer ones shrink no more,
// so the factor never reaches zero or turns the picture inside out.
constexpr double smallestZoomScale = 0.05;

}  // namespace

void trackballPoint(int x, int y, double out[3])
{
    const double X = double(2 * x - windowWidth) / windowWidth;
    const double Y = double(windowHeight - 2 * y) / windowHeight;
    const double d = X * X + Y * Y;
    out[0] = X;
    out[1] = Y;
    out[2] = d < 1 ? std::sqrt(1 - d) : 0.0;
}

void pickSegment(int x, int y, const double orientation[16], Vec4* from, Vec4* to)
{
    const int width = windowWidth > 0 ? windowWidth : 1, height = windowHeight > 0 ? windowHeight : 1;
    const double aspect = double(float(double(width) / double(height)));
    const double ex = panX + (2 * (x + 0.5) / width - 1) * viewSize * aspect;
    const double ey = panY + (1 - 2 * (y + 0.5) / height) * viewSize;
    // The drawn object point p is at R (zoom (p - centre)) in eye space; the
    // visible slab is -3 depthFar <= z <= -3 depthNear there.
    auto toObject = [&](double ez, Vec4* out) {
        Vec4 e{ex, ey, ez, 1};
        toObjectSpace(orientation, &e);
        const double f = 1.0 / (double(zoomFactor) * e.w);
        *out = Vec4{sceneCentre[0] + e.x * f, sceneCentre[1] + e.y * f, sceneCentre[2] + e.z * f, 1};
    };
    toObject(-3.0 * depthNear, from);
    toObject(-3.0 * depthFar, to);
}

void startRotation(int x, int y)
{
    rotating = true;
    lastMouseX = x;
    lastMouseY = y;
    trackballPoint(x, y, lastPoint);
    rotationAxis[0] = rotationAxis[1] = rotationAxis[2] = 0;
}

void zoomStep(int x, int y)
{
    if (!zoomStarted) {
        lastMouseX = x;
        lastMouseY = y;
        zoomStarted = true;
        return;
    }
    const int dy = lastMouseY - y;
    lastMouseX = x;
    lastMouseY = y;
    double scale = 1 + pixelStep * dy;
    if (scale < smallestZoomScale)
        scale = smallestZoomScale;
    // Many steps the same way would underflow to 0 or overflow to infinity, from
    // which no zoom comes back: such a step is dropped.
    const float zoomed = float(zoomFactor * scale);
    if (zoomed > 0 && std::isfinite(zoomed))
        zoomFactor = zoomed;
}

void panStep(int x, int y)
{
    if (!panStarted) {
        lastMouseX = x;
        lastMouseY = y;
        panStarted = true;
        return;
    }
    const double f = pixelStep * viewSize;
    panX = float(panX + (lastMouseX - x) * f);
    panY = float(panY - (lastMouseY - y) * f);
    lastMouseX = x;
    lastMouseY = y;
    setProjection();
}

void grabPanStep(int x, int y)
{
    const int height = windowHeight > 0 ? windowHeight : 1;
    const double perPixel = 2.0 * viewSize / height;
    panX = float(panX - (x - lastMouseX) * perPixel);
    panY = float(panY + (y - lastMouseY) * perPixel);
    lastMouseX = x;
    lastMouseY = y;
    setProjection();
}

void mousePressed(int button, int buttons, int x, int y, int modifiers)
{
    // The middle button alone pans from its first move (Shift or Alt keep their
    // meaning for the moves, as they have for every button).
    if (button == MiddleButton && buttons == MiddleButton && modifiers != ShiftModifier &&
        modifiers != AltModifier) {
        middlePanning = true;
        panStarted = true;
        lastMouseX = x;
        lastMouseY = y;
        return;
    }
    if (button != LeftButton || buttons != LeftButton)
        return;
    if (modifiers == ControlModifier) {
        startRotation(x, y);
        return;
    }
    if (modifiers == ShiftModifier || modifiers == AltModifier) {
        lastMouseX = x;
        lastMouseY = y;
        return;
    }
    if (testGroupFlag(selectedGroup, ShowCurva) || testGroupFlag(selectedGroup, ShowCurvaNeedle)) {
        draggedStop = pickLegendStop(x, y, windowWidth, windowHeight);
        // -2, a press on the bar between stops, is swallowed too.
        if (draggedStop != -1)
            return;
    }
    startRotation(x, y);
}

void mouseMoved(int x, int y, int modifiers)
{
    double p[3];
    trackballPoint(x, y, p);
    if (modifiers == ShiftModifier) {
        zoomStep(x, y);
        return;
    }
    if (modifiers == AltModifier) {
        panStep(x, y);
        return;
    }
    if (middlePanning) {
        grabPanStep(x, y);
        return;
    }
    if (draggedStop >= 0) {
        double before[RampStopCount];
        for (int k = 0; k < RampStopCount; ++k)
            before[k] = rampStops[k];
        dragLegendStop(draggedStop, y, windowHeight);
        // The map, the needles and the legend show the new ramp at this move's frame.
        for (int k = 0; k < RampStopCount; ++k)
            if (rampStops[k] != before[k])
                sceneDirty = 1;
        return;
    }
    if (!rotating)
        return;
    const double delta[3] = {p[0] - lastPoint[0], p[1] - lastPoint[1], p[2] - lastPoint[2]};
    // An unchanged point makes no new step; the frame applies a step only once.
    if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0)
        return;
    rotationAxis[0] = lastPoint[1] * p[2] - lastPoint[2] * p[1];
    rotationAxis[1] = lastPoint[2] * p[0] - lastPoint[0] * p[2];
    rotationAxis[2] = lastPoint[0] * p[1] - lastPoint[1] * p[0];
    rotationAngle = 90 * std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    for (int i = 0; i < 3; ++i)
        lastPoint[i] = p[i];
}

void mouseReleased(int button, int, int, int)
{
    if (button == MiddleButton && middlePanning) {
        middlePanning = false;
        panStarted = false;
        return;
    }
    if (button != LeftButton)
        return;
    if (draggedStop >= 0) {
        applyCurvatureBounds();
        draggedStop = -1;
        return;
    }
    rotationAngle = 0;
    rotating = false;
    zoomStarted = false;
    panStarted = false;
}

namespace {

// The eye coordinates (x, y) of the centre of widget pixel (x, y): zoomed and
// turned, before the window's pan is taken off.
void eyePoint(int x, int y, double* ex, double* ey)
{
    const int width = windowWidth > 0 ? windowWidth : 1, height = windowHeight > 0 ? windowHeight : 1;
    const double aspect = double(float(double(width) / double(height)));
    *ex = panX + (2 * (x + 0.5) / width - 1) * viewSize * aspect;
    *ey = panY + (1 - 2 * (y + 0.5) / height) * viewSize;
}

// The largest distance of the scene's box (of every patch, kept from the
// load: cheap enough for every wheel step) from the centre the view turns about.
double sceneReach()
{
    const SceneBox& b = sceneBox;
    double reach = 0;
    for (int c = 0; c < 8; ++c) {
        const double dx = (c & 1 ? b.xMax : b.xMin) - double(sceneCentre[0]);
        const double dy = (c & 2 ? b.yMax : b.yMin) - double(sceneCentre[1]);
        const double dz = (c & 4 ? b.zMax : b.zMin) - double(sceneCentre[2]);
        reach = std::fmax(reach, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return reach;
}

// The slab -3 depthFar <= z <= -3 depthNear (eye) made to hold |z| <= reach.
void holdDepth(double reach)
{
    const double needed = 1.01 * reach / 3;
    if (!std::isfinite(needed) || needed <= 0)
        return;
    if (depthFar < needed)
        depthFar = float(needed);
    if (depthNear > -needed)
        depthNear = float(-needed);
}

}  // namespace

void wheelZoom(int x, int y, double notches)
{
    const double scale = std::pow(1.2, notches / 120.0);
    const float zoomed = float(zoomFactor * scale);
    if (!(zoomed > 0 && std::isfinite(zoomed)) || !std::isfinite(scale))
        return;
    // The point under the mouse is at eye (ex, ey) and at (s ex, s ey) after the
    // zoom; the window moves with it so that it keeps its place on screen.
    double ex, ey;
    eyePoint(x, y, &ex, &ey);
    const double s = double(zoomed) / double(zoomFactor);
    zoomFactor = zoomed;
    panX = float(panX + (s - 1) * ex);
    panY = float(panY + (s - 1) * ey);
    deepenForZoom();
    setProjection();
}

void standardOrientation(int view, double orientation[16])
{
    // Rows: the screen's right, up and towards the viewer, in scene coordinates.
    const double r3 = 1 / std::sqrt(3.0), r2 = 1 / std::sqrt(2.0), r6 = 1 / std::sqrt(6.0);
    static const double axes[StandardViewCount][3][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // Front: from -y
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   // Back: from +y
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // Top: from +z
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // Bottom: from -z
        {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},  // Left: from -x
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},    // Right: from +x
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},    // Isometric: below
    };
    double rows[3][3];
    if (view == IsometricView) {
        const double iso[3][3] = {{r2, r2, 0}, {-r6, r6, 2 * r6}, {r3, -r3, r3}};
        std::copy(&iso[0][0], &iso[0][0] + 9, &rows[0][0]);
    } else {
        const int v = view >= 0 && view < StandardViewCount ? view : TopView;
        std::copy(&axes[v][0][0], &axes[v][0][0] + 9, &rows[0][0]);
    }
    for (int i = 0; i < 16; ++i)
        orientation[i] = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            orientation[col * 4 + row] = rows[row][col];
    orientation[15] = 1;
}

bool shownSceneBox(SceneBox* box) { return shownDrawnBox(box); }

bool fitView(const double orientation[16])
{
    SceneBox b;
    if (!shownSceneBox(&b))
        return false;
    // The box's corners relative to the centre the view turns about, in eye
    // coordinates at zoom 1.
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {(c & 1 ? b.xMax : b.xMin) - double(sceneCentre[0]),
                             (c & 2 ? b.yMax : b.yMin) - double(sceneCentre[1]),
                             (c & 4 ? b.zMax : b.zMin) - double(sceneCentre[2])};
        for (int row = 0; row < 3; ++row) {
            const double e = orientation[row] * p[0] + orientation[4 + row] * p[1] + orientation[8 + row] * p[2];
            low[row] = std::fmin(low[row], e);
            high[row] = std::fmax(high[row], e);
        }
    }
    const int height = windowHeight > 0 ? windowHeight : 1;
    const double aspect = double(float(double(windowWidth) / double(height)));
    const double halfWidth = (high[0] - low[0]) / 2, halfHeight = (high[1] - low[1]) / 2;
    double zoom = double(zoomFactor);
    if (viewSize > 0 && (halfWidth > 0 || halfHeight > 0)) {
        const double byWidth = halfWidth > 0 ? viewSize * aspect / halfWidth : HUGE_VAL;
        const double byHeight = halfHeight > 0 ? viewSize / halfHeight : HUGE_VAL;
        zoom = FitFraction * std::fmin(byWidth, byHeight);
    }
    const float zoomed = float(zoom);
    if (zoomed > 0 && std::isfinite(zoomed))
        zoomFactor = zoomed;
    panX = float(double(zoomFactor) * (low[0] + high[0]) / 2);
    panY = float(double(zoomFactor) * (low[1] + high[1]) / 2);
    holdDepth(double(zoomFactor) * std::fmax(std::fabs(low[2]), std::fabs(high[2])));
    setProjection();
    return true;
}

void deepenForZoom() { holdDepth(double(zoomFactor) * sceneReach()); }
