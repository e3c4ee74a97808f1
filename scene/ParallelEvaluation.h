#pragma once

// Evaluation of the scene's Bezier patches on several threads.

// Evaluates patches 1 .. patchCount at the levels of their groups on `threads`
// threads (1: on this thread, one after another). The samples, the tracked
// curvature range, the printed lines and their order, and a fatal end are
// exactly those of evaluating the patches in order on one thread: each worker
// records into a range and an output buffer of the patch it evaluates, and
// this thread prints the buffers and merges the ranges in patch order.
void evaluatePatches(int threads);
