#pragma once

// View > Detail: every group's subdivision level one up or down, the whole
// scene evaluated again at once, keeping the view.

// The levels of the groups that hold Bezier patches: lowest and highest; both
// -1 without such patches.
void detailLevelRange(int* lowest, int* highest);

// Adds `step` (+1 finer, -1 coarser) to every group's level, within 0 and the
// highest level whose samples the memory estimate lets the scene hold, and
// evaluates every patch again, keeping flipped normals flipped. Prints one
// line: the level in use, and why it stayed where it could not move. True
// when the levels changed.
bool changeDetail(int step);
