#pragma once

#include <cstddef>
#include <vector>

#include "objects/TrimRegion.h"

// The part of a sampled patch that lies inside its face, as triangles in the
// patch's parameter square, cut exactly along the face's boundary (to the
// boundary's polylines) whatever the cell size: a hole smaller than a cell
// or a slot narrower than one is cut out as it is. No OpenGL in here.
//
// The boundary polylines are chained into closed loops and clipped against
// the patch's square, then against every cell the boundary runs through
// (Clipper, even-odd fill, the notion of inside that trimDistance's ray parity
// has); a cell that keeps a hole of its own is split into quarters until none
// does, and every piece left is a simple polygon, cut into triangles by ear
// clipping. Cells the boundary misses are kept or dropped whole.

// The face's boundary polylines chained into closed curves at their shared end
// points (joinCurveEnds makes them the same); a chain that does not close is
// closed by a straight line.
std::vector<std::vector<TrimPoint>> trimLoops(const TrimRegion& region);

struct TrimCut {
    // (u, v) in the patch's square of the vertices the cuts make.
    std::vector<TrimPoint> cuts;
    // Three corners a triangle, counter-clockwise in (u, v): below sampleCount
    // the index of sample (s, t) at s (N + 1) + t, otherwise cuts[corner - sampleCount].
    std::vector<unsigned> triangles;
    size_t sampleCount = 0;  // (N + 1)^2
};

// Cuts the N x N cells of a patch at `window` of the face bounded by `loops`
// (trimLoops, in the face's plane). `sampleTrim` holds the samples' signed
// distances (fillSampleTrim); it decides the cells that the boundary misses.
TrimCut cutTrimmedCells(const std::vector<std::vector<TrimPoint>>& loops, const TrimWindow& window, int N,
                        const double* sampleTrim);
