#pragma once

#include <string>

class Object;
struct PointReading;

// The analyses that colour or mark the whole surface, one at a time, beside
// the curvature map and the lines (which they exclude): draft angle
// (analysis/DraftAngle), isophotes (analysis/Isophotes), the curvature map in
// bands (interrogation/ColourBands) and the minimum radius
// (analysis/MinimumRadius). Scene-wide, like the continuity curves.
enum SurfaceAnalysisMode {
    NoSurfaceAnalysis = 0,
    DraftAnalysis = 1,
    IsophoteAnalysis = 2,
    BandAnalysis = 3,
    MinimumRadiusAnalysis = 4,
};
constexpr int SurfaceAnalysisCount = 5;
extern int surfaceAnalysis;  // NoSurfaceAnalysis after every load

// Shows `mode`, or nothing when it is shown already (`toggle`); prints one
// line of what it shows (the samples in each draft band, those below the
// radius, the step or the bands).
void chooseSurfaceAnalysis(int mode, bool toggle = true);
// The line that choosing the shown analysis prints, again (after a change of
// its settings); nothing without one.
void reportSurfaceAnalysis();
// No analysis shown (the map or the lines were chosen), silently.
void clearSurfaceAnalysis();
// Whether the shaded surfaces give way to the analysis's colours (draft, bands).
bool analysisReplacesSurface();

// The part recorded with the scene: the draft or band colours, or the red of
// the minimum radius over the shaded surface (drawn after it).
void drawSurfaceAnalysis(Object* object);
// The isophotes, under the modelview matrix of this frame (they follow the
// view's light): lines over the shaded surface, which lies behind them.
void drawIsophoteLines(Object* object, const double modelview[16]);
// The key at the lower left, over the frame, for draft, isophotes and minimum radius.
void drawSurfaceAnalysisKey(const float* textColour);

// What a point reading adds under the shown analysis: ", draft 2 deg" (the
// exact normal's angle) with draft shown, "" otherwise.
std::string describeAnalysisAt(const PointReading& reading);
