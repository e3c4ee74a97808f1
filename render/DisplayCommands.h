#pragma once

// Display commands of the View menu, the colour command and the normal flip.
// All act on selectedGroup, which stands for every group when named groups exist.

// Codes: 201 ShowPatch, 202 ShowMesh, 203 ShowPolyPatch, 204 ShowPolyMesh,
// 207 ShowCurva, 208 ShowCurvaNeedle, 209 ShowHighlight, 210 ShowRefline.
// The curvature map, highlight lines and reflection lines exclude one another.
// Any other code (512 included) does nothing.
void runDisplayCommand(int code);
// Colour of the shaded surfaces, each component in 0 .. 1.
void setGroupColour(float red, float green, float blue);
// Reverses every normal of the scene and reapplies the curvature bound.
void flipAllNormals();
