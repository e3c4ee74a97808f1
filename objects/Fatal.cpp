/*
 * Flushes both output streams, then gives an optional handler the status before exiting.
 */
#include "objects/Fatal.h"

#include <cstdio>
#include <cstdlib>

FatalHandler fatalHandler = nullptr;

void fatalExit(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (fatalHandler)
        fatalHandler(status);
    std::exit(status);
}
