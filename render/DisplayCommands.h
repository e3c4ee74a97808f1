#pragma once

#include <string>

// Display commands of the View menu, the colour command and the normal flip.
// All act on selectedGroup, which stands for every group when named groups exist.

// Codes: 201 ShowPatch, 202 ShowMesh, 203 ShowPolyPatch, 204 ShowPolyMesh,
// 207 ShowCurva, 208 ShowCurvaNeedle, 209 ShowHighlight, 210 ShowRefline.
// The curvature map, highlight lines and reflection lines exclude one another.
// The interrogation entries after them:
constexpr int CurvatureKindCommand = 220;  // + kind 0 .. 4: show that kind, reapply the bound
constexpr int ScaleModeCommand = 230;      // + ScaleMode 0 .. 3: choose the bound that way, reapply it
constexpr int FinerStripesCommand = 240;   // halve the line spacing
constexpr int CoarserStripesCommand = 241; // double the line spacing
constexpr int ContinuityCommand = 250;     // boundary continuity on or off
// The surface analyses (analysis/SurfaceAnalysis), one at a time, each on or
// off; they clear the curvature map and the lines, which clear them.
constexpr int DraftCommand = 260;          // draft angle, with draftSettings
constexpr int IsophotesCommand = 261;      // isophotes every isophoteStep
constexpr int BandsCommand = 262;          // the curvature map in bands (reapplies the bound)
constexpr int MinimumRadiusCommand = 263;  // red where the smallest radius is below minimumRadius
constexpr int BandChoiceCommand = 270;     // + BandChoice 0 .. 2: the bands' edges
// While isophotes are shown, Finer and Coarser Stripes halve and double their step.
constexpr int FinerDetailCommand = 280;    // every group one level finer, evaluated again
constexpr int CoarserDetailCommand = 281;  // every group one level coarser
constexpr int FlipNormalsCommand = 282;    // every normal of the scene reversed (as "FlipNormal" does)
// Any other code (512 included) does nothing.
void runDisplayCommand(int code);
// Line spacing of highlight and reflection lines, times `factor`, up to
// MaxLineSpacing and, finer, down to finestLineSpacing; prints the spacing in use.
void scaleLineSpacing(double factor);
constexpr double MinLineSpacing = 1.0 / (1 << 30), MaxLineSpacing = double(1 << 30);
// Finer stripes than this many pixels on screen are no more than moire.
constexpr double FinestStripePixels = 2;
// The spacing of FinestStripePixels at the view's zoom and size.
double finestLineSpacing();
// Colour of the shaded surfaces, each component in 0 .. 1.
void setGroupColour(float red, float green, float blue);
// Reverses every normal of the scene and reapplies the curvature bound.
void flipAllNormals();
// The status bar's summary of the view's settings and the model: "Level 3  Stripes 0.25  12 patches".
std::string viewStateText();

// The Parts list's commands on one group g (0 .. groupCount; others are ignored).
// Showing or hiding reapplies the curvature bound, which hidden groups take no
// part in; a reading of a group that becomes hidden is cleared.
void setGroupHiddenState(int group, bool hidden);
// Shows group g alone.
void isolateGroup(int group);
// The shaded colour of group g alone, each component in 0 .. 1.
void setOneGroupColour(int group, float red, float green, float blue);
// Reverses the normals of group g's patches and reapplies the bound.
void flipGroupNormals(int group);
// View > Reset Legend: the ramp's stops back at the quarter points, and the
// bound reapplied (printed).
void resetLegendStops();
