#pragma once

#include "tools/SnapshotOptions.h"

// The batch mode: one picture per scene, options.outputDir/NAME.png, each scene
// rendered by a worker process that runs this program on that one scene (every
// worker has its own OpenGL context and its own scene store, which are one per
// process). At most options.jobs workers at once (0: one per core). A worker's
// output is printed whole when it ends. Gives the exit status: 0 when every
// picture was written, 1 when any scene failed, 2 when the pictures' names clash.
int runSnapshotBatch(const SnapshotOptions& options);
