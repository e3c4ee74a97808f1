#pragma once

// Every fatal input error ends the program through fatalExit, after its message
// has been printed. Tests and fuzz targets install a handler to observe the
// status instead of losing the process; a handler that returns still exits.
using FatalHandler = void (*)(int status);
extern FatalHandler fatalHandler;

[[noreturn]] void fatalExit(int status);

// On a worker thread of the parallel evaluation, fatalExit calls this instead
// (it never returns): the loader prints what the patches before printed, then
// ends the program with the status, as a serial load would have. Per thread.
using WorkerFatalHandler = void (*)(int status);
void setWorkerFatalHandler(WorkerFatalHandler handler);
