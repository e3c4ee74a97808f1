#pragma once

// Cutting one sample cell of a trimmed patch along the face's boundary.
//
// A cell has four corners in cyclic order with the signed distances d[0..3] of
// their samples from the boundary (>= 0 inside). The inside part is taken as
// the region where the distance, interpolated linearly along each side, is not
// negative: a convex polygon whose vertices are the inside corners and the
// points where a side changes sign. A straight boundary is cut exactly; a
// curved one to within the sagitta of its arc across the cell.

// A polygon vertex: the point at fraction `f` of the way from corner `a` to
// corner `b` (f = 0 and a = b for a corner itself).
struct CellVertex {
    int a, b;
    double f;
};

// The largest polygon: two opposite corners inside, each side cut once.
constexpr int MaxCellVertices = 6;

// Writes the inside polygon in the corners' cyclic order and returns its
// vertex count: 0 when no corner is inside, 4 (the corners) when all are.
int clipCell(const double d[4], CellVertex out[MaxCellVertices]);
