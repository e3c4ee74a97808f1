#pragma once

#include <vector>

class PolygonMesh;

// Level of detail of a polygon mesh, chosen from the mesh as the screen shows
// it: its vertices merged per cell of a grid aligned with the screen, each cell
// drawn at its first vertex, and every triangle or edge whose corners fall into
// fewer cells than it has dropped. Level j >= 1 has cells 2^(j - 1) x
// MeshCellPixels wide and high (j = 0 is the mesh itself): in the still
// picture half a patch's cell (MaxCellPixels), so that a merged edge, which
// joins the stand-ins of neighbouring cells, is about that long, and at most
// two pixels (the diagonal of two cells). Along the view a cell
// reaches MeshCellDepth times deeper: a steep part, whose neighbours lie one
// behind the other, merges as a flat one does, while vertices facing away from
// the eye never merge with those facing it. The vertex table is not copied:
// only the index arrays are new.
constexpr double MeshCellPixels = 0.70710678118654757;
constexpr double MeshCellDepth = 8;

// The grid of a view: the screen's x and y axes in pixels per object unit
// (screenAxes), the depth towards the eye as their cross product scaled to the
// same length, and the lowest cell coordinate of the mesh along each.
struct MeshCells {
    double axis[3][3] = {};
    double low[3] = {};
};

struct MeshLevel {
    std::vector<unsigned> vertexOf;  // the vertex that stands for each vertex
    std::vector<unsigned> kept;      // the stand-ins, in vertex order
    int exponent = -1;  // the j it was made for, -1: none yet
    int view = -1;      // and the view (detailView)
    MeshCells cells;    // of that view
    // No vertex lay beyond the range of the cell keys: the cells of every
    // coarser level of the same grid are unions of these.
    bool nests = false;
    // The surface's triangles under this merge as last drawn, corner order
    // reversed or not; kept so that a coarser level of the same view derives
    // its own from them rather than from every face.
    std::vector<unsigned> triangles;
    bool trianglesKnown = false;
    bool trianglesReversed = false;
};

// Mean length of the mesh's edges as the current view shows them (screenAxes),
// in pixels, from at most about 65,536 faces spread over the mesh; 0 without
// edges or a scale.
double meanScreenEdge(const PolygonMesh& mesh);
// The exponent j for a mean screen edge of `meanEdgePixels`: 1 when a still
// cell holds more than one vertex (edges shorter than MeshCellPixels), else 0;
// plus `coarsening`, at most 24.
int meshDetailExponent(double meanEdgePixels, int coarsening);

// The merge of level j >= 1 of every vertex for the screen axes `axes` (two
// rows, pixels per object unit), on up to `threads` threads: the same merge
// whatever their number.
MeshLevel mergeMesh(const PolygonMesh& mesh, const double axes[2][3], int j, int threads);
// Makes `level` the merge of the coarser level j of its own grid from its
// stand-ins alone: the first vertex of a coarse cell is the first stand-in in
// it, as the cells nest. The surface's triangles, when known, follow: those
// of the finer merge with their corners replaced, the collapsed ones dropped,
// which are the triangles the faces give under the coarse merge. False (and
// `level` unchanged) when the cells do not nest or j is not coarser.
bool coarsenMerge(const PolygonMesh& mesh, MeshLevel& level, int j);

// The merge of level j >= 1 for the current view (made on first use in a
// view, then kept by the mesh until the view or j changes; a coarser j of the
// same view is derived from the kept one). While a drag coarsens the detail,
// the kept merge's grid stays, whatever the view.
MeshLevel& meshLevel(PolygonMesh& mesh, int j);
