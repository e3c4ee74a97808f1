/*
 * Runs the continuity pass over the patch table when switched on, keeps its result and draws the
 * boundary curves and their key with OpenGL. toggleContinuity stores the report and turns its
 * curves into polylines, and drawContinuity later reads both side by side, so the two must be
 * filled and cleared together. Only measurements are stored: the class of a shared boundary is
 * worked out at each draw from the current thresholds, so new thresholds need a redraw but no new
 * pass.
 */
#include "analysis/ContinuityDrawing.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "interrogation/Legend.h"
#include "scene/SceneStore.h"

bool continuityShown = false;
ContinuityReport continuityReport;

namespace {

// The curves as polylines, made once per pass: drawing them again (at every
// rebuild of the scene) then costs no patch evaluation.
constexpr int PolylinePoints = 33;
const float lineColourBlack[3] = {0, 0, 0}, lineColourWhite[3] = {1, 1, 1};
// Curve k of report.shared or report.open starts at float k * 3 * PolylinePoints of its array, so
// the order here must stay that of the report.
std::vector<float> sharedLines, openLines;  // PolylinePoints x (x, y, z) per curve

void addPolyline(const BoundaryEdge& edge, std::vector<float>& out)
{
    // The ends are included: k = 0 gives t = 0 and k = 32 gives t = 1. Every k adds a point, so
    // each curve fills exactly 99 floats, which the drawing offsets count on.
    for (int k = 0; k < PolylinePoints; ++k) {
        Vec4 p{0, 0, 0, 1};
        boundaryPoint(patches, edge, double(k) / (PolylinePoints - 1), &p);
        out.push_back(float(p.x));
        out.push_back(float(p.y));
        out.push_back(float(p.z));
    }
}

void drawPolyline(const float* points)
{
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k < PolylinePoints; ++k)
        glVertex3fv(points + 3 * k);
    glEnd();
}

}  // namespace

const float* continuityColour(int continuityClass)
{
    // Rows are in the order of the ContinuityClass values, which index them directly.
    static const float colours[ContinuityClassCount][3] = {
        {0.55f, 0.55f, 0.55f},  // open: neutral grey
        {0.0f, 0.55f, 0.0f},    // G2
        {0.1f, 0.3f, 1.0f},     // G2 broken
        {1.0f, 0.6f, 0.0f},     // G1 broken
        {0.9f, 0.0f, 0.0f},     // G0 broken
    };
    // A class out of range gets the grey of an open boundary.
    return colours[continuityClass >= 0 && continuityClass < ContinuityClassCount ? continuityClass : 0];
}

int highlightedBoundary = -1;
unsigned long continuityVersion = 0;

void resetContinuity()
{
    continuityShown = false;
    ++continuityVersion;
    continuityReport = ContinuityReport{};
    highlightedBoundary = -1;
    sharedLines.clear();
    openLines.clear();
}

bool highlightBoundary(int index, Vec4* midpoint)
{
    sceneDirty = 1;
    // Cleared before the check, so a bad index also removes the earlier highlight.
    highlightedBoundary = -1;
    if (index < 0 || size_t(index) >= continuityReport.shared.size())
        return false;
    highlightedBoundary = index;
    Vec4 p;
    // If the patch has no point there, midpoint keeps its old value while the highlight still
    // holds and the result is true.
    if (midpoint && boundaryPoint(patches, continuityReport.shared[size_t(index)].a, 0.5, &p))
        *midpoint = p;
    return true;
}

void toggleContinuity()
{
    continuityShown = !continuityShown;
    ++continuityVersion;
    // The index refers to the previous report and would pick an unrelated boundary in a new one.
    highlightedBoundary = -1;
    sceneDirty = 1;
    if (!continuityShown)
        return;
    const auto start = std::chrono::steady_clock::now();
    continuityReport = measureContinuity(patches, patchCount);
    // Taken before the polylines are made, so the printed time covers the measuring alone.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sharedLines.clear();
    openLines.clear();
    for (const SharedBoundary& b : continuityReport.shared)
        addPolyline(b.a, sharedLines);
    for (const BoundaryEdge& e : continuityReport.open)
        addPolyline(e, openLines);
    printContinuityThresholds(continuityThresholds, continuityReport.sceneSize, stdout);
    printContinuityReport(continuityReport, continuityThresholds, stdout);
    std::printf("Boundary continuity pass: %d patches in %.1f ms \n", patchCount, ms);
}

// Which curves pair up depends on BoundaryMatchTolerance, not on these thresholds, so the stored
// report stays valid and only its classes change.
void setContinuityThresholds(const ContinuityThresholds& thresholds)
{
    continuityThresholds = thresholds;
    ++continuityVersion;
    printContinuityThresholds(continuityThresholds, continuityReport.sceneSize, stdout);
    // The classes of the shown boundaries change with the thresholds.
    if (continuityShown)
        printContinuityReport(continuityReport, continuityThresholds, stdout);
    sceneDirty = 1;
}

void drawContinuity()
{
    // Saves the enables, line width, colour and depth function changed below, so that glPopAttrib
    // gives later drawing its own state back.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // The surfaces stepped back by their polygon offset (see the renderer), so
    // the curves show on the surface they lie on and behind surfaces in front.
    glDepthFunc(GL_LEQUAL);
    glLineWidth(3);
    glColor3fv(continuityColour(OpenBoundary));
    for (size_t k = 0; k < continuityReport.open.size(); ++k)
        drawPolyline(openLines.data() + k * 3 * PolylinePoints);
    for (size_t k = 0; k < continuityReport.shared.size(); ++k) {
        glColor3fv(continuityColour(
            classifyBoundary(continuityReport.shared[k], continuityThresholds, continuityReport.sceneSize)));
        drawPolyline(sharedLines.data() + k * 3 * PolylinePoints);
    }
    if (highlightedBoundary >= 0 && size_t(highlightedBoundary) < continuityReport.shared.size()) {
        // Black under white: the chosen boundary stands out on any surface colour.
        const float* shade[2] = {lineColourBlack, lineColourWhite};
        const float widths[2] = {9, 5};
        // Both passes draw the same points, 9 wide and then 5 wide, which leaves a black rim of
        // about 2 pixels on each side. The white pass lands at the depth the black one wrote, so
        // it needs GL_LEQUAL to show.
        for (int pass = 0; pass < 2; ++pass) {
            glLineWidth(widths[pass]);
            glColor3fv(shade[pass]);
            drawPolyline(sharedLines.data() + size_t(highlightedBoundary) * 3 * PolylinePoints);
        }
    }
    glPopAttrib();
}

void drawContinuityKey(const float* textColour)
{
    beginOverlay();
    const ContinuityThresholds& t = continuityThresholds;
    char lines[ContinuityClassCount][64];
    std::snprintf(lines[OpenBoundary], 64, "open");
    std::snprintf(lines[ContinuousG2], 64, "G2");
    std::snprintf(lines[BrokenG2], 64, "G2 broken: jump > %g", t.curvatureJump);
    std::snprintf(lines[BrokenG1], 64, "G1 broken: angle > %g deg", t.angle);
    // In scene units, as classifyBoundary compares it: a threshold of 1e-6 in a scene of size 200
    // reads 0.0002.
    std::snprintf(lines[BrokenG0], 64, "G0 broken: gap > %g", t.gap * continuityReport.sceneSize);
    // Bottom up from the lower left corner, the worst class on top.
    const double left = -0.97, step = 0.05;
    glLineWidth(3);
    // Rows go from -0.95 for open up to -0.75 for G0 broken.
    for (int c = 0; c < ContinuityClassCount; ++c)
        drawKeyRow(left, -0.95 + c * step, continuityColour(c), lines[c], textColour);
    endOverlay();
}
