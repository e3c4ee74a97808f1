#pragma once

#include <string>
#include <vector>

#include "analysis/Sections.h"

// View > Sections: the planes the user placed, their sections and combs, and
// their drawing. A section is computed when it is drawn after a change (its
// plane moved, the scene loaded), so moving one plane recomputes only that one.

struct SectionEntry {
    SectionPlane plane;
    bool shown = true;
    bool stale = true;     // `result` no longer belongs to the plane or the scene
    SectionResult result;
};
extern std::vector<SectionEntry> sections;  // in the order they were added

extern bool sectionCombsShown;     // curvature combs along the sections (off at start)
extern double sectionCombFactor;   // times the automatic comb scale (1 at start)
extern int sectionDensity;         // points per sample cell, 1 ... MaxSectionDensity (2 at start)
extern int selectedSection;        // the one the curvature graph shows; -1 none

// A point of the selected section that the curvature graph marks in the view.
struct SectionMark {
    bool shown = false;
    Vec4 point{0, 0, 0, 1};
};
extern SectionMark sectionMark;

// The plane normal to axis 0, 1, 2 (X, Y, Z) at `value`.
SectionPlane axisPlane(int axis, double value);
// "X=VALUE" (any case, spaces allowed around '='): that plane; false otherwise
// (an axis other than X, Y or Z, a value that is not a whole finite number).
bool parseAxisPlane(const std::string& text, SectionPlane* out);
// The axis (0, 1, 2) whose plane `plane` is, or -1 for any other normal.
int planeAxis(const SectionPlane& plane);
// "X = 1.5" for an axis plane, "(nx, ny, nz) . p = d" for any other.
std::string describePlane(const SectionPlane& plane);

// Whether any section is shown: the surfaces then step back behind the curves
// by a polygon offset, as behind the continuity lines.
bool sectionsShown();

// The new section's index.
int addSection(const SectionPlane& plane);
void moveSection(int index, double offset);  // out-of-range indices are ignored
void removeSection(int index);
void setSectionShown(int index, bool shown);
void setSectionDensity(int density);
// The combs' scale one step larger or smaller (a factor of 1.5).
void enlargeCombs();
void shrinkCombs();
// A new scene: every section is computed again; the planes stay.
void sectionsSceneChanged();
// No planes, combs off, the factors at their start values.
void resetSections();

// Computes the stale sections of the patch table.
void updateSections();
// The model size the sections were computed for.
double sectionsModelSize();
// The automatic comb scale (the largest tooth of the shown sections a tenth
// of the model size) times sectionCombFactor; 0 when no section has a curvature.
double sectionCombScale();

// Every shown section as a polyline in its colour, with its comb when combs
// are shown; the graph's mark. Under the scene's matrices, outside its
// display list (a moved plane rebuilds nothing else).
void drawSections();
// The colour of the section `index` (red, green, blue in 0 .. 1).
const float* sectionColour(int index);
