/*
 * Keeps the list of planes that cut the model and draws the resulting curves, with optional
 * curvature combs, in OpenGL. Edits change a plane or mark its entry stale without computing
 * anything; the next draw recomputes the stale entries and then uses the stored results. Selection
 * is an index into the list, so removals have to adjust it, and the marked point is hidden when
 * the curve it belongs to may have changed. Changes that turn the display of sections on or off as
 * a whole also request a rebuild of the scene.
 */
#include "analysis/SectionDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scene/SceneStore.h"

std::vector<SectionEntry> sections;
bool sectionCombsShown = false;
double sectionCombFactor = 1;
int sectionDensity = 2;
int selectedSection = -1;
SectionMark sectionMark;

namespace {

double computedSize = 0;  // the model size of the last computation

constexpr double CombStep = 1.5;

bool validIndex(int index) { return index >= 0 && size_t(index) < sections.size(); }

// The surfaces step back behind the curves while any is shown (the recorded
// drawing holds that): the scene is rebuilt when that changes.
class ShownWatch {
public:
    // Notes the state when constructed and compares it on leaving the scope, so it has to be
    // declared before the list is changed. Showing a second section while one is already visible
    // leaves the scene alone.
    ShownWatch() : before(sectionsShown()) {}
    ~ShownWatch()
    {
        if (sectionsShown() != before)
            sceneDirty = 1;
    }

private:
    bool before;
};

}  // namespace

SectionPlane axisPlane(int axis, double value)
{
    SectionPlane p;
    p.normal = Vec4{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0, 0.0};
    p.offset = value;
    return p;
}

// Reads text such as " x = 2.5 ", which gives axis 0 and offset 2.5. The letter may be in either
// case, and out is written only when the whole text has been accepted.
bool parseAxisPlane(const std::string& text, SectionPlane* out)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at >= text.size())
        return false;
    const char letter = char(std::toupper(static_cast<unsigned char>(text[at])));
    if (letter < 'X' || letter > 'Z')
        return false;
    ++at;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at >= text.size() || text[at] != '=')
        return false;
    const std::string number = text.substr(at + 1);
    const char* start = number.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // The first test catches a missing number; the second rejects "inf", "nan" and numbers too
    // large for a double.
    if (end == start || !std::isfinite(value))
        return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // Anything but spaces after the number makes the text invalid, so "X = 2mm" is refused and not
    // read as 2.
    if (*end)
        return false;
    *out = axisPlane(letter - 'X', value);
    return true;
}

// Compares exactly, which suits the normals made by axisPlane. A normal along a negative axis,
// such as (0, 0, -1), gives -1 and is described in the general form.
int planeAxis(const SectionPlane& plane)
{
    const double n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    for (int a = 0; a < 3; ++a)
        if (n[a] == 1 && n[(a + 1) % 3] == 0 && n[(a + 2) % 3] == 0)
            return a;
    return -1;
}

std::string describePlane(const SectionPlane& plane)
{
    char text[160];
    const int axis = planeAxis(plane);
    if (axis >= 0)
        std::snprintf(text, sizeof text, "%c = %.6g", 'X' + axis, plane.offset);
    else
        std::snprintf(text, sizeof text, "(%.3g, %.3g, %.3g) . p = %.6g", plane.normal.x, plane.normal.y,
                      plane.normal.z, plane.offset);
    return text;
}

bool sectionsShown()
{
    for (const SectionEntry& e : sections)
        if (e.shown)
            return true;
    return false;
}

// Appends at the end, so existing indices stay valid, and returns the new index.
int addSection(const SectionPlane& plane)
{
    const ShownWatch watch;
    SectionEntry entry;
    const double l = std::sqrt(plane.normal.x * plane.normal.x + plane.normal.y * plane.normal.y +
                               plane.normal.z * plane.normal.z);
    entry.plane = plane;
    // Normal and offset are divided by the same length, which leaves the plane where it is: normal
    // (0, 0, 2) with offset 6 becomes (0, 0, 1) with offset 3. A normal without a usable length is
    // stored as given.
    if (l > 0 && std::isfinite(l)) {
        entry.plane.normal = Vec4{plane.normal.x / l, plane.normal.y / l, plane.normal.z / l, 0};
        entry.plane.offset = plane.offset / l;
    }
    sections.push_back(entry);
    return int(sections.size()) - 1;
}

// An unchanged offset returns early, which spares a recomputation and keeps the mark. Otherwise
// the mark is hidden for the selected section, since its point lay on the old curve.
void moveSection(int index, double offset)
{
    if (!validIndex(index) || !std::isfinite(offset) || sections[size_t(index)].plane.offset == offset)
        return;
    sections[size_t(index)].plane.offset = offset;
    sections[size_t(index)].stale = true;
    if (index == selectedSection)
        sectionMark.shown = false;
}

void removeSection(int index)
{
    const ShownWatch watch;
    if (!validIndex(index))
        return;
    sections.erase(sections.begin() + index);
    if (selectedSection == index) {
        selectedSection = -1;
        sectionMark.shown = false;
    } else if (selectedSection > index) {
        // Entries behind the removed one move down by one: with 3 selected, removing 1 makes the
        // selection 2, still the same section.
        --selectedSection;
    }
}

void setSectionShown(int index, bool shown)
{
    const ShownWatch watch;
    if (validIndex(index))
        sections[size_t(index)].shown = shown;
}

void setSectionDensity(int density)
{
    // Clamping comes before the comparison, so asking for more than the maximum while already at
    // it recomputes nothing.
    density = std::clamp(density, 1, MaxSectionDensity);
    if (density == sectionDensity)
        return;
    sectionDensity = density;
    sectionsSceneChanged();
}

// The factor scales the teeth at drawing time, so no section becomes stale. The limits keep
// repeated steps from running to infinity or down to 0, from which multiplying could not return.
void enlargeCombs() { sectionCombFactor = std::min(sectionCombFactor * CombStep, 1e6); }
void shrinkCombs() { sectionCombFactor = std::max(sectionCombFactor / CombStep, 1e-6); }

// Marks everything without computing, so several changes in a row cost one recomputation at the
// next updateSections.
void sectionsSceneChanged()
{
    for (SectionEntry& e : sections)
        e.stale = true;
    sectionMark.shown = false;
}

void resetSections()
{
    const ShownWatch watch;
    sections.clear();
    sectionCombsShown = false;
    sectionCombFactor = 1;
    sectionDensity = 2;
    selectedSection = -1;
    sectionMark = SectionMark{};
}

// Has to run before the results are read. Hidden sections are computed too, so showing one later
// needs no further work unless it has become stale.
void updateSections()
{
    bool any = false;
    for (const SectionEntry& e : sections)
        any = any || e.stale;
    if (!any)
        return;
    // Measured once for the whole pass, so all the sections recomputed in it share the same size.
    computedSize = sectionModelSize(patches, patchCount);
    for (SectionEntry& e : sections) {
        if (!e.stale)
            continue;
        e.result = computeSection(patches, patchCount, e.plane, computedSize, sectionDensity);
        e.stale = false;
    }
}

double sectionsModelSize() { return computedSize; }

// One scale serves all shown sections, so their combs can be compared. With size 20, largest
// curvature 4 and factor 1 it is 0.5, and the longest tooth is 2, a tenth of the model.
double sectionCombScale()
{
    double largest = 0;
    for (const SectionEntry& e : sections)
        if (e.shown && !e.stale)
            largest = std::max(largest, e.result.maxCurvature);
    // Straight curves or a model without size leave nothing to scale by; drawSections takes 0 as a
    // sign to leave the combs out.
    if (!(largest > 0) || !(computedSize > 0))
        return 0;
    return 0.1 * computedSize / largest * sectionCombFactor;
}

const float* sectionColour(int index)
{
    static const float colours[6][3] = {{0.85f, 0.1f, 0.1f}, {0.1f, 0.35f, 0.9f}, {0.05f, 0.6f, 0.15f},
                                        {0.8f, 0.45f, 0.0f}, {0.55f, 0.15f, 0.75f}, {0.0f, 0.55f, 0.6f}};
    // Colours repeat after six sections. The second remainder brings negative indices into range:
    // -1 gives 5.
    return colours[(index % 6 + 6) % 6];
}

void drawSections()
{
    if (sections.empty())
        return;
    updateSections();
    const double scale = sectionCombsShown ? sectionCombScale() : 0;
    // Saves the switches, line width, point size, colour and depth function changed below, so that
    // glPopAttrib hands the caller's state back.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (size_t s = 0; s < sections.size(); ++s) {
        const SectionEntry& e = sections[s];
        if (!e.shown)
            continue;
        const float* colour = sectionColour(int(s));
        glColor3fv(colour);
        glLineWidth(2);
        for (const SectionPolyline& line : e.result.polylines) {
            glBegin(line.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
            for (const SectionPoint& p : line.points)
                glVertex3d(p.point.x, p.point.y, p.point.z);
            glEnd();
        }
        if (!(scale > 0))
            continue;
        // Teeth away from the centre of curvature, and the envelope of their
        // tips (broken where a point has no curvature).
        glLineWidth(1);
        // Teeth are drawn halfway between the section's colour and white, so the curve and the
        // envelope stand out from them.
        glColor3f(0.5f * colour[0] + 0.5f, 0.5f * colour[1] + 0.5f, 0.5f * colour[2] + 0.5f);
        glBegin(GL_LINES);
        for (const SectionPolyline& line : e.result.polylines)
            for (const SectionPoint& p : line.points) {
                // Skipped before either vertex is sent, because GL_LINES pairs vertices and a lone
                // one would shift all the teeth after it.
                if (!std::isfinite(p.curvature))
                    continue;
                const double f = -scale * p.curvature;
                glVertex3d(p.point.x, p.point.y, p.point.z);
                glVertex3d(p.point.x + f * p.planeNormal.x, p.point.y + f * p.planeNormal.y,
                           p.point.z + f * p.planeNormal.z);
            }
        glEnd();
        glColor3fv(colour);
        for (const SectionPolyline& line : e.result.polylines) {
            // Tells whether a strip has been begun. It is begun at the first finite point after a
            // gap, so glBegin and glEnd stay paired even when points without curvature come first,
            // last or in a row.
            bool open = false;
            for (const SectionPoint& p : line.points) {
                if (!std::isfinite(p.curvature)) {
                    if (open)
                        glEnd();
                    open = false;
                    continue;
                }
                if (!open)
                    glBegin(GL_LINE_STRIP);
                open = true;
                const double f = -scale * p.curvature;
                glVertex3d(p.point.x + f * p.planeNormal.x, p.point.y + f * p.planeNormal.y,
                           p.point.z + f * p.planeNormal.z);
            }
            if (open)
                glEnd();
        }
    }
    if (sectionMark.shown) {
        // The graph's point: a dot over everything.
        glDisable(GL_DEPTH_TEST);
        // The larger black dot goes first and the smaller yellow one over it, which leaves a dark
        // rim that shows on light and dark surfaces.
        glPointSize(9);
        glColor3f(0, 0, 0);
        glBegin(GL_POINTS);
        glVertex3d(sectionMark.point.x, sectionMark.point.y, sectionMark.point.z);
        glEnd();
        glPointSize(5);
        glColor3f(1, 1, 0);
        glBegin(GL_POINTS);
        glVertex3d(sectionMark.point.x, sectionMark.point.y, sectionMark.point.z);
        glEnd();
    }
    glPopAttrib();
}
