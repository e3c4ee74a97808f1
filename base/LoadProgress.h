#pragma once

#include <functional>

// A load's look-out, on the loading thread: the scene-file reader (between
// records) and the evaluation (while its workers run) call
// checkLoadProgress, which runs the watcher's hook about every 20 ms. The
// window's hook runs its progress bar and repaints; a hook that answers false
// cancels the load: checkLoadProgress then throws LoadCancelled, which the
// caller of the load catches (app/SceneOpen) and puts the scene shown back.
using LoadWatch = std::function<bool()>;
// The hook; empty when no one watches (the tools, the tests' own loads).
extern LoadWatch loadWatch;

struct LoadCancelled {};

void checkLoadProgress();
