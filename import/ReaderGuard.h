#pragma once

#include <functional>
#include <string>

// Runs a reader so that a crash inside it (the CAD and mesh libraries follow
// null pointers in some corrupt files) becomes a failure with a reason rather
// than the end of the program. For the time of the call the process's signal
// handlers are Open CASCADE's, which turn the signal into an exception at the
// nearest handler; afterwards they are the process's own again. Exceptions of
// the reader become the reason too.
bool guardedRead(const std::function<bool(std::string& reason)>& read, std::string& reason);
