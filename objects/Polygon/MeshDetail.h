#pragma once

#include <vector>

class PolygonMesh;

// Level of detail of a polygon mesh: its vertices merged per cubic cell of
// side 2^(j - 1) x the mean edge length (j >= 1; j = 0 is the mesh itself),
// each cell drawn at its first vertex, and every triangle or edge whose corners
// fall into fewer cells than it has dropped. The vertex table is not copied:
// only the index arrays are new. Cells at most half the longest cell edge of
// the patches' still picture wide keep every drawn triangle within about a pixel.
struct MeshLevel {
    std::vector<unsigned> vertexOf;  // the vertex that stands for each vertex
};

// Mean length of the mesh's edges (0 without edges).
double meanEdgeLength(const PolygonMesh& mesh);
// The exponent j for a scale of `pixelsPerUnit`: the largest with cells of at
// most MaxCellPixels / 2, plus `coarsening`, at most 24; 0 when the scale is unknown.
int meshDetailExponent(double meanEdge, double pixelsPerUnit, int coarsening);
// The merge of level j >= 1 (computed on first use, then kept by the mesh).
const MeshLevel& meshLevel(PolygonMesh& mesh, int j);
