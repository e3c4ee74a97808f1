#pragma once

#include "geometry/Samples.h"

// Level of detail: a patch of N = 2^level sample intervals per side is drawn
// at a stride k = 2^j (every k-th sample), the coarsest whose cells are still
// at most a pixel on screen. The cells' edges are measured once per patch in
// object units (their longest at each stride); one object unit spans
// `pixelsPerUnit` pixels in the current frame. The orthographic projection
// never lengthens an edge: where that bound is not enough, the cells are
// projected as the screen shows them.
constexpr int MaxStrideLevels = 16;  // strides 2^0 ... 2^15
// The longest cell edge of the still picture, in pixels: a triangle of two
// such legs covers one pixel, and a grid's diagonal spans two.
constexpr double MaxCellPixels = 1.4142135623730951;

extern bool levelOfDetail;    // false: every sample is drawn, whatever the scale
extern double pixelsPerUnit;  // of the frame being drawn; 0: no scale known, full detail
// Extra halvings of the detail while a drag would otherwise paint too slowly;
// 0 in the still picture.
extern int dragCoarsening;

// The halvings of the detail that bring a frame of `frameSeconds` to `aimSeconds`
// at once: each halving of the stride (or of a mesh's merge cell) leaves about a
// quarter of the triangles, so ceil(log4(frame / aim)), at most MaxStrideLevels;
// 0 for a frame within the aim or not measured. A frame still slow after them (its cost not all
// triangles) takes more halvings by the same rule.
int dragHalvings(double frameSeconds, double aimSeconds);

// Longest cell edge at each stride 2^j, j = 0 ... level, of the sample grid:
// (N + 1)^2 samples in rows of N + 1 (tensor-product patches), or the
// triangular array of degree N (triangular patches). Non-finite points count
// as no length.
void measureQuadCells(const SamplePoint* points, int level, float* edges);
void measureTriCells(const SamplePoint* points, int level, float* edges);

// The stride exponent j for the frame: the largest j <= level with
// edges[j] * pixelsPerUnit <= MaxCellPixels, plus `coarsening` (at most level);
// 0 when the scale is unknown (pixelsPerUnit <= 0).
int strideExponent(const float* edges, int level, double pixelsPerUnit, int coarsening);

// The screen's x and y axes in object units of the frame (the first two rows
// of its modelview's 3 x 3 part), scaled to pixels: a vector e spans
// sqrt((a.e)^2 + (b.e)^2) pixels on screen. Set with pixelsPerUnit.
extern double screenAxes[2][3];
extern int detailView;  // counts the views (orientation, zoom, window) strides were chosen for
// Sets screenAxes from a modelview matrix (column-major, zoom included) and
// pixelsPerUnit; a new view when they change.
void setScreenAxes(const double modelview[16], double pixelsPerZoomedUnit);
// The largest j >= `from` (at most level) whose cells, as the screen shows
// them now, are at most MaxCellPixels; `from` itself when even its are larger.
int projectedQuadExponent(const SamplePoint* points, int level, int from);
int projectedTriExponent(const SamplePoint* points, int level, int from);

// The scale of a frame: pixels per object unit of a window `height` pixels high
// showing 2 viewSize units, magnified by zoom.
double framePixelsPerUnit(double zoom, int height, double viewSize);
