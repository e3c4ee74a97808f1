#include "render/Navigation.h"

#include <cmath>

#include "analysis/CurvatureBounds.h"
#include "interrogation/ColourScale.h"
#include "interrogation/LegendPick.h"
#include "interrogation/Stripes.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"

double lastPoint[3] = {0, 0, 0};
int lastMouseX = 0, lastMouseY = 0;
bool zoomStarted = false, panStarted = false;
int draggedStop = -1;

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

void mousePressed(int button, int buttons, int x, int y, int modifiers)
{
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
