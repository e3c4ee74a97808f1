#pragma once

#include "geometry/Curvature.h"

class PolygonMesh;

// Curvature of a polygon mesh, estimated at every vertex from its
// neighbourhood: a weighted least-squares fit of the height over the tangent
// plane of the vertex normal, h(x, y) = a x^2 + b xy + c y^2 + d x + e y, to
// the vertex's two-ring (the corners of its faces and of their corners' faces),
// each point weighted by 1 / (x^2 + y^2 + 0.001 s^2), s the ring's rms radius;
// K, H and the principal curvatures and directions are those of the fitted
// graph at the vertex (the osculating quadric fit of Goldfeather and Interrante,
// after Meek and Walton). The linear terms let the fit correct a vertex normal
// that is not quite the surface's; the two-ring keeps the fit well posed where
// a one-ring of six points nearly lies on a conic, and the weights keep the
// nearest points first. Where fewer than five points remain (a lone face, a
// bow tie) the fit keeps the normal and only the three quadratic terms; where
// even that has no unique solution, or the vertex has no normal, the record is
// NaN (no value, shown mid-scale). Signs follow the vertex normals as read
// (unflipped), as the Bezier samples' records follow their unflipped normals.

// Fills records[v] and maxDirections[3 v .. 3 v + 2] (the unit direction of
// the larger principal curvature, NaN with the record) for every vertex of the
// mesh, on up to `threads` threads: the same values whatever their number.
// Needs the incidences (buildTopology) and the vertex normals (computeNormals).
void estimateVertexCurvatures(const PolygonMesh& mesh, CurvatureRecord* records, float* maxDirections, int threads);
