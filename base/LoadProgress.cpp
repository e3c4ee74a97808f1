/*
 * Runs the installed hook at a limited rate and turns its refusal into an exception.
 */
#include "base/LoadProgress.h"

#include <chrono>

LoadWatch loadWatch;

void checkLoadProgress()
{
    if (!loadWatch)
        return;
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(20))
        return;
    // Set before the hook, so the hook's own running time counts towards the 20 ms.
    last = now;
    if (!loadWatch())
        throw LoadCancelled{};
}
