/*
 * Gives tests temporary files, captured scene loads and runs of a program in a child process.
 * Scene text goes into a new temporary directory and then takes the same load path as an example
 * file, with the global level changed only around the load. A program run forks, collects both
 * output streams through pipes until they end, and only then reaps the child and works out its
 * status. The list of temporary directories is shared state, emptied from disk when the test
 * process exits.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/Fatal.h"
#include "scene/Loader.h"
#include "scene/RunOptions.h"

// The leading newline makes the marker match only at the start of a line.
const char* const LoadDoneMarker = "\nDone. time used: ";

namespace {
std::vector<std::string> tempDirs;
// Declared after tempDirs, so it is destroyed first and the list is still alive when the
// destructor walks it.
struct TempDirCleaner {
    ~TempDirCleaner()
    {
        for (const auto& d : tempDirs) {
            // The error_code overload reports failure without throwing, so one directory that
            // can't be removed doesn't keep the rest from being tried.
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
        }
    }
} cleaner;
}  // namespace

std::string makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ondrix-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    tempDirs.push_back(buf.data());
    return buf.data();
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& text)
{
    std::string path = dir + "/" + name;
    std::ofstream f(path, std::ios::binary);
    f << text;
    return path;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The caller closes the returned stream; the file itself goes with its directory at exit.
std::FILE* openText(const std::string& text)
{
    std::string path = writeFile(makeTempDir(), "body.txt", text);
    return std::fopen(path.c_str(), "r");
}

// Loads the file at `path` through the scene loader with every group at `level`.
static std::string loadWithLevel(const std::string& path, int level)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        throw std::runtime_error("no scene " + path);
    int oldLevel = substLevel;
    substLevel = level;
    testing::internal::CaptureStdout();
    loadScene(f);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    substLevel = oldLevel;
    std::fclose(f);
    return out;
}

std::string loadExample(const std::string& name, int level)
{
    return loadWithLevel(std::string(ONDRIX_EXAMPLES_DIR) + "/" + name, level);
}

std::string loadSceneText(const std::string& text, int level)
{
    return loadWithLevel(writeFile(makeTempDir(), "scene.ox", text), level);
}

// This process's environment with the changes of `changes` (see runProgram).
static std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e)
        result.push_back(*e);
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        // Comparing with the "=" included keeps longer names: a change to HOME removes
        // "HOME=/root" but not "HOMEPAGE=x". Removing first also means a variable is replaced, not
        // listed twice.
        result.erase(std::remove_if(result.begin(), result.end(),
                                    [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; }),
                     result.end());
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    }
    return result;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& stopAfter, double timeoutSeconds, const std::vector<std::string>& env,
                      double graceSeconds)
{
    // Built before the fork: the child only calls what is safe there.
    std::vector<std::string> environment = changedEnvironment(env);
    // These pointers refer into the strings of environment, which must stay unchanged until
    // execve.
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        // Standard input is empty, so a program that reads it gets end of file at once instead of
        // waiting.
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        // _exit skips the static destructors; a plain exit would run the cleaner in the child and
        // delete the parent's temporary directories.
        _exit(127);
    }
    // The parent must give up its copies of the write ends, or the reads below would never see end
    // of file.
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramRun run;
    auto start = std::chrono::steady_clock::now();
    auto seen = start;  // when the marker's line was complete
    bool markerSeen = false;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        // The 100 ms limit lets the marker and timeout checks run even while the program prints
        // nothing.
        int r = poll(fds, 2, 100);
        if (r > 0) {
            char buf[65536];
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                } else {
                    (i == 0 ? run.out : run.err).append(buf, size_t(n));
                }
            }
        }
        // Searches all output so far, so a marker split between two reads is still found.
        if (!stopAfter.empty() && !run.stopped && run.out.find(stopAfter) != std::string::npos) {
            // Let the rest of the marker's line arrive (and the grace pass), then
            // end the program.
            size_t at = run.out.find(stopAfter);
            // The search starts behind the marker because LoadDoneMarker itself begins with a
            // newline: for "\nDone. time used: 2\n" it starts at index 18 and finds the newline
            // after the 2.
            if (!markerSeen && run.out.find('\n', at + stopAfter.size()) != std::string::npos) {
                markerSeen = true;
                seen = std::chrono::steady_clock::now();
            }
            if (markerSeen &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - seen).count() >= graceSeconds) {
                // The child isn't reaped until waitpid below, so pid still belongs to it even if
                // it has just ended.
                kill(pid, SIGKILL);
                run.stopped = true;
            }
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeoutSeconds && !run.stopped) {
            kill(pid, SIGKILL);
            run.stopped = true;
            run.err += "[test: timed out]";
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A run that ends by itself during the grace keeps its real status. Death by a signal becomes
    // 128 plus its number, so a segmentation fault (11) gives 139.
    if (run.stopped)
        run.status = -1;
    else if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else
        run.status = 128 + WTERMSIG(status);
    return run;
}

ProgramRun runOndrix(const std::vector<std::string>& args, const std::string& cwd, const std::string& stopAfter,
                     double timeoutSeconds, const std::vector<std::string>& env, double graceSeconds)
{
    return runProgram(ONDRIX_BINARY, args, cwd, stopAfter, timeoutSeconds, env, graceSeconds);
}

// Throwing leaves the fatal call by unwinding to the test's catch instead of returning into it.
static void throwFatal(int status) { throw FatalStatus{status}; }

FatalCatcher::FatalCatcher() { fatalHandler = throwFatal; }
FatalCatcher::~FatalCatcher() { fatalHandler = nullptr; }

// A final newline adds no empty line, but inner empty lines stay: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream s(text);
    while (std::getline(s, line))
        lines.push_back(line);
    return lines;
}

std::string capturedStdout()
{
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
