#pragma once

#include <cstddef>

// What evaluating the scene at the chosen levels needs, against what the
// machine has, before anything is evaluated: Linux grants large allocations
// that it cannot keep and later ends the program without a word, so a refused
// allocation alone cannot tell.

// Bytes of the sample arrays of patch entry p at `level`, and of the largest
// temporary its evaluation holds at once (the subdivision grid of a
// tensor-product patch and its net moved to the patch's origin); 0 otherwise.
size_t patchSampleBytes(int p, int level);
size_t patchWorkBytes(int p, int level);

// Memory the samples may take: memoryLimit when set, else six tenths of what
// the system reports available (MemAvailable) and of what a limit on the
// address space leaves; no limit when neither is known.
extern size_t memoryLimit;  // bytes; 0: ask the system
size_t memoryForSamples();

// Lowers every group's level to the highest that lets the whole scene's
// samples, and the temporaries of the patches `threads` workers hold at once,
// fit; prints one line when it has to. When even level 0 does not fit, the
// scene keeps the first patches that do (keepPatchesThatFit).
void fitLevelsToMemory(int threads);
// Ends the scene after the most patches whose level-0 samples fit in
// `available` bytes, deleting the others, and says so in one line.
void keepPatchesThatFit(int threads, size_t available);
