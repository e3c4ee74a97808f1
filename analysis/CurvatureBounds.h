#pragma once

// The colour scale's bound chosen over the whole scene: the bound of
// curvatureKind by scaleMode (the tracked range, mirrored while the normals are
// flipped, or the robust quantiles of the samples, or the manual bound).
// Prints the bound line and sets sceneDirty.
void applyCurvatureBounds();
