#pragma once

#include "tools/SnapshotOptions.h"

// The start of the warning a run prints when the renderer gives fewer samples
// than asked for; a batch prints it once.
constexpr const char* RepeatedWarning = "ondrix-snapshot: warning: ";
// The first argument of a batch's worker process (tools/Snapshot.cpp).
constexpr const char* BatchWorkerWord = "--batch-worker";

// The batch mode: one picture per scene, options.outputDir/NAME.png (NAME the
// scene's file name without its extension, with it where two scenes' are
// alike). Up to options.jobs worker processes (0: one per core), each with its
// one OpenGL context, draw one scene after another as they come free. A
// worker that dies (a fatal end of its scene, a crash) has its scene reported
// failed, and another takes the scenes left. Each scene's output is printed
// whole when its picture is done. Gives the exit status: 0 when every picture
// was written, 1 when any scene failed.
int runSnapshotBatch(const SnapshotOptions& options);
