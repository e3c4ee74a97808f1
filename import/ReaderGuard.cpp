// OCC_CATCH_SIGNALS is the long jump only with this defined (as Open CASCADE
// itself is built on Linux).
#ifndef OCC_CONVERT_SIGNALS
#define OCC_CONVERT_SIGNALS
#endif
#include "import/ReaderGuard.h"

#include <OSD.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>

#include <signal.h>

#include <exception>

bool guardedRead(const std::function<bool(std::string& reason)>& read, std::string& reason)
{
    struct sigaction saved[NSIG];
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, nullptr, &saved[s]);
    // No floating-point traps: the readers divide by zero harmlessly.
    OSD::SetSignal(OSD_SignalMode_Set, false);
    bool ok = false;
    try {
        OCC_CATCH_SIGNALS
        ok = read(reason);
    } catch (const Standard_Failure& e) {
        // A signal arrives as one of OSD's failures (OSD_SIGSEGV ...).
        reason = std::string("The reader stopped on damaged or unsupported data in the file (Open CASCADE: ") +
                 e.DynamicType()->Name() + ": " + e.GetMessageString() + ").";
        ok = false;
    } catch (const std::exception& e) {
        reason = std::string("The reader stopped on the file (") + e.what() + ").";
        ok = false;
    }
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &saved[s], nullptr);
    return ok;
}
