#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Shared helpers of the tests: temporary folders with small files, and runs of
// the real `ondrix` program.

// Whether this build runs under AddressSanitizer, whose allocator, quarantine
// and shadow memory change what memory measures and address-space limits see.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDRIX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ONDRIX_ADDRESS_SANITIZER 1
#endif
#ifdef ONDRIX_ADDRESS_SANITIZER
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif

// A fresh empty directory under the system's temporary folder; removed at exit.
std::string makeTempDir();
// Writes `text` to dir/name and returns the full path.
std::string writeFile(const std::string& dir, const std::string& name, const std::string& text);
std::string readFile(const std::string& path);
// A real temporary file holding `text`, open for reading.
std::FILE* openText(const std::string& text);
// Loads examples/NAME through the scene loader with every group at `level`
// (the patches are then in the patch table); returns what the load printed.
std::string loadExample(const std::string& name, int level);
// The same for a scene written from `text` into a temporary file.
std::string loadSceneText(const std::string& text, int level);

struct ProgramRun {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status, or -1 when the run was stopped after `stopAfter`
    bool stopped = false;
};

// Runs the built program with the arguments in the working directory `cwd`. When
// `stopAfter` is not empty, the program is ended once its standard output
// contains that text (the window would otherwise wait for the user), after
// `graceSeconds` more in which it may still end by itself (a crash right after
// the line shows in the status then). Gives up after `timeoutSeconds`. `env`
// changes the program's environment: "NAME=value" sets a variable, "NAME" alone
// removes it.
ProgramRun runOndrix(const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stopAfter = "", double timeoutSeconds = 60,
                     const std::vector<std::string>& env = {}, double graceSeconds = 0);
// The same with any program path (for a copy of the program elsewhere).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& stopAfter = "", double timeoutSeconds = 60,
                      const std::vector<std::string>& env = {}, double graceSeconds = 0);

// The marker of the end of a load.
extern const char* const LoadDoneMarker;

// Throws FatalStatus from fatalExit while alive, so a test can see the status.
struct FatalStatus {
    int status;
};
class FatalCatcher {
public:
    FatalCatcher();
    ~FatalCatcher();
};

// Ends a capture of standard output (testing::internal::CaptureStdout) and
// returns what was printed, flushed first.
std::string capturedStdout();

// Lines of text, split at '\n'.
std::vector<std::string> splitLines(const std::string& text);
