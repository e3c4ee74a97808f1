#pragma once

#include <string>

// The lines that evaluation prints. On the thread that loads they go straight
// to standard output; a worker of the parallel evaluation first sends them to
// a buffer of the patch it evaluates, and the loader prints the buffers in
// patch order, so that the output is that of a serial load. Lines printed
// that begin "Warning" or "Note" are also kept for the window (base/Messages).
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// This thread's target from now on: `buffer`, or standard output when null.
void captureReports(std::string* buffer);
