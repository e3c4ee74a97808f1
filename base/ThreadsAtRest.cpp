#include "base/ThreadsAtRest.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Whether the thread `tid` of this process runs or is ready to run: the state
// letter after the name's closing parenthesis in its stat line (the name may
// hold parentheses and blanks of its own).
bool threadBusy(long tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return false;  // ended meanwhile
    char line[512];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = '\0';
    const char* close = std::strrchr(line, ')');
    return close && close[1] == ' ' && close[2] == 'R';
}

bool othersAtRest()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return true;  // nothing to go by
    const long self = long(syscall(SYS_gettid));
    bool rest = true;
    while (const dirent* e = readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || tid == self)
            continue;
        if (threadBusy(tid)) {
            rest = false;
            break;
        }
    }
    closedir(tasks);
    return rest;
}

}  // namespace

bool waitForOtherThreadsAtRest(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!othersAtRest()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
