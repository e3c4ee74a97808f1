/*
 * Chooses the number of threads from the environment, else from the hardware; the result is at
 * least 1.
 */
#include "base/RangeThreads.h"

#include <cstdlib>

int evaluationThreads()
{
    if (const char* given = std::getenv("ONDRIX_THREADS")) {
        // atoi gives 0 for text that does not begin with a number, which the range check then
        // turns down.
        int n = std::atoi(given);
        if (n >= 1 && n <= 256)
            return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}
