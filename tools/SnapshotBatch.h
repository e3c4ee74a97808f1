#pragma once

#include "tools/SnapshotOptions.h"

// The start of the warning a run prints when the renderer gives fewer samples
// than asked for; a batch prints it once.
constexpr const char* RepeatedWarning = "ondrix-snapshot: warning: ";

// The batch mode: one picture per scene, options.outputDir/NAME.png (NAME the
// scene's file name without its extension, with it where two scenes' are alike), each scene
// rendered by a worker process that runs this program on that one scene (every
// worker has its own OpenGL context and its own scene store, which are one per
// process). At most options.jobs workers at once (0: one per core). A worker's
// output is printed whole when it ends. Gives the exit status: 0 when every
// picture was written, 1 when any scene failed.
int runSnapshotBatch(const SnapshotOptions& options);
