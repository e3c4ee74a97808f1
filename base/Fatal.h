#pragma once

#include <string>

// Every fatal input error ends the program through fatalExit, after its message
// has been printed. Tests and fuzz targets install a handler to observe the
// status instead of losing the process; a handler that returns still exits.
using FatalHandler = void (*)(int status);
extern FatalHandler fatalHandler;

[[noreturn]] void fatalExit(int status);

// What the fatal end under way is about, in a sentence for a message box (its
// printed line stays as it is); set by the code that ends the program just
// before fatalExit, and read by a handler. Per thread: a worker's is handed to
// the loading thread with its status.
void setFatalReason(const std::string& reason);
const std::string& fatalReason();

// On a worker thread of the parallel evaluation, fatalExit calls this instead
// (it never returns): the loader prints what the patches before printed, then
// ends the program with the status, as a serial load would have. Per thread.
using WorkerFatalHandler = void (*)(int status);
void setWorkerFatalHandler(WorkerFatalHandler handler);
