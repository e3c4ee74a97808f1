/*
 * Ends the process with a status, passing it first to the thread's own handler or, where there is
 * none, to the program-wide one.
 */
#include "base/Fatal.h"

#include <cstdio>
#include <cstdlib>

FatalHandler fatalHandler = nullptr;
static thread_local WorkerFatalHandler workerFatalHandler = nullptr;

static thread_local std::string reasonOfThisThread;

void setFatalReason(const std::string& reason) { reasonOfThisThread = reason; }

const std::string& fatalReason() { return reasonOfThisThread; }

void setWorkerFatalHandler(WorkerFatalHandler handler) { workerFatalHandler = handler; }

void fatalExit(int status)
{
    if (workerFatalHandler) {
        workerFatalHandler(status);
        std::abort();  // the handler does not return
    }
    // Flushed before the handler runs, so that the printed message is out even if the handler does
    // not return.
    std::fflush(stdout);
    std::fflush(stderr);
    if (fatalHandler)
        fatalHandler(status);
    std::exit(status);
}
