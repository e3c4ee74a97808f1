#pragma once

#include <cstddef>

#include "objects/Geometry.h"

// Checked allocation: on failure (or a count whose byte size overflows) each
// prints "not enough memory\n" and ends the program with status 1; none returns null.
double* allocDoubles(size_t n);
int* allocInts(size_t n);
// New array of `capacity` ints holding the first `count` entries of `old`; frees `old`.
int* growInts(int* old, size_t count, size_t capacity);
// Arrays of points: n Vec4, i.e. 4n doubles.
Vec4* allocVec4s(size_t n);
void freeArray(void* p);

// a * b, or the out-of-memory exit when the product does not fit in size_t.
size_t checkedProduct(size_t a, size_t b);
[[noreturn]] void outOfMemory();
