#pragma once

// The colour scale's bound chosen over the whole scene: the bound of
// curvatureKind by scaleMode (the tracked range, mirrored while the normals are
// flipped, or the robust quantiles of the samples, or the manual bound).
// Prints the bound line and sets sceneDirty.
// Estimates the meshes' curvature first where it is still missing.
void applyCurvatureBounds();

// Every mesh's curvature estimate (objects/Polygon/MeshCurvature), made where
// it is still missing, and with `track` the tracked range widened by those it
// does not hold yet: the meshes' curvature costs nothing until the map, the
// needles' scale, a reading or an analysis asks for it. A reading does not
// track (it must not move the automatic bound); the bound does, so that it is
// the same whatever came first.
void ensureMeshCurvatures(bool track);
// The scale an imported model opens with: Robust, or Histogram where the
// robust bound of its Gaussian curvature would still leave CrowdedBandShare
// of the area in one colour band (a small stem or fillet of curvature
// thousands of times the rest's).
constexpr double CrowdedBandShare = 0.9;
int defaultImportScale();
