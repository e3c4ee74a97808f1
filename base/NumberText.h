#pragma once

#include <cstddef>

// Numbers as the user reads them (legend labels, readings, stripe spacing):
// a few significant digits, plain where that is short ("0.25", "1234"), else in
// exponent form without padding ("1.234e-4", "5.6e7"). A zero, also a negative
// zero or a value that rounds to no digit, reads "0"; never "-0" or "-0.0000".

constexpr int ShownDigits = 4;

// `value` with `digits` significant digits (1 .. 17) into `out` (`size` bytes,
// cut to fit); trailing zeros of the fraction are left out. Returns `out`.
char* formatSignificant(double value, int digits, char* out, size_t size);

// The texts of `count` values shown side by side (the legend's labels): the
// fewest digits, from ShownDigits up to 12, with which no two neighbours that
// differ in value read the same. Each text holds at most 19 characters.
void formatDistinct(const double* values, int count, char (*texts)[20]);

// A coordinate of a model whose size (largest extent) is `modelSize`: enough
// digits to tell apart points 1e-5 of the size apart, wherever the model lies
// (3000.50124 on a part of size 1 placed far from the origin), at least
// ShownDigits.
char* formatCoordinate(double value, double modelSize, char* out, size_t size);
