#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "import/ImportedScene.h"

// Reading a CAD or mesh file in a child process of its own. Open CASCADE and
// assimp can overflow the stack on deeply nested files, fault on damaged ones,
// loop for minutes or take all memory on a few hostile bytes; none of that
// may reach the program, whose heap and scene must stay sound. The child
// (a fork) reads and converts the file, then hands the plain ImportedScene
// back through a pipe, as bytes of its vectors (the large ones as the child's
// own pages, spliced into the pipe; the parent checks every count and index
// against what arrives); it runs with an address-space
// limit, a large stack and a wall-time budget, and is killed when the budget
// runs out or the caller cancels.

// The child's bounds.
struct ImportLimits {
    double seconds = 120;        // wall time before the child is killed
    size_t addressSpace = 0;     // bytes the child may map beyond the parent's own; 0: no limit
    size_t stack = size_t(256) << 20;  // the stack of the thread that reads
};
// From ONDRIX_IMPORT_SECONDS (a positive number of seconds, else 120) and the
// memory estimate (scene/MemoryEstimate: what the system has available).
ImportLimits importLimits();

// Called about every 20 ms while the child reads, with the seconds since it
// started, on the calling thread (a window repaints and runs its progress bar
// there); false cancels the read.
using ImportWait = std::function<bool(double seconds)>;

// Runs `read` (a reader of a file into plain data, false with a reason) in a
// child and gives what it read. False with the reason in a line when it
// fails, crashes, runs out of memory or time, or is cancelled (`cancelled`
// then set, when given); `scene` then stays as it was. The warnings and
// notices the read printed in the child join base/Messages' list when it
// succeeds, not printed a second time.
using ImportRead = std::function<bool(ImportedScene& scene, std::string& reason)>;
bool readInChild(const ImportRead& read, ImportedScene& scene, std::string& reason, const ImportLimits& limits,
                 const ImportWait& wait = {}, bool* cancelled = nullptr);
