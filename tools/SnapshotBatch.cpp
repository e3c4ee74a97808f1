#include "tools/SnapshotBatch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Worker {
    std::string scene, picture;
    std::FILE* out = nullptr;  // the worker's standard output and error, kept until it ends
    std::FILE* err = nullptr;
    // The picture file that was there before (device, inode), 0 for none: a
    // picture counts as written only when a new file stands under its name.
    dev_t oldDevice = 0;
    ino_t oldInode = 0;
};

// Whether the worker left a new regular file under the picture's name (every
// write is a rename of a complete file, so a new file is a new inode).
bool newPictureWritten(const Worker& w)
{
    struct stat info;
    return stat(w.picture.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           !(info.st_dev == w.oldDevice && info.st_ino == w.oldInode);
}

std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string stemOf(const std::string& path)
{
    std::string name = fileNameOf(path);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// Picture names of the scenes, without ".png": each scene's file name without
// its extension; scenes whose stems are alike keep their extension
// ("part.step", "part.igs"), and names still alike (one file name in two
// folders) are numbered from the second on ("part.step-2").
std::vector<std::string> pictureNames(const std::vector<std::string>& scenes)
{
    std::map<std::string, int> stems;
    for (const std::string& s : scenes)
        ++stems[stemOf(s)];
    std::vector<std::string> names;
    std::map<std::string, int> taken;
    for (const std::string& s : scenes) {
        std::string name = stems[stemOf(s)] > 1 ? fileNameOf(s) : stemOf(s);
        const int n = ++taken[name];
        if (n > 1)
            name += "-" + std::to_string(n);
        names.push_back(name);
    }
    return names;
}

// The lines of `text` without those in `shown`, which take the new ones: a
// warning that every worker prints reaches the batch's output once.
std::string withoutRepeats(const std::string& text, std::set<std::string>& shown)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.rfind(RepeatedWarning, 0) != 0 || shown.insert(line).second)
            kept += line;
        start = end;
    }
    return kept;
}

std::string readAll(std::FILE* from)
{
    std::rewind(from);
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        text.append(buffer, n);
    std::fclose(from);
    return text;
}

void copyOut(const std::string& text, std::FILE* to)
{
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

// This program's own path: a worker started by it looks for its data
// ("room.bmp", "Ondrix.ini") beside it, as a single run does.
std::string ownPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "ondrix-snapshot";
    path[n] = '\0';
    return path;
}

pid_t startWorker(const SnapshotOptions& o, Worker& w)
{
    std::vector<std::string> words{ownPath()};
    words.insert(words.end(), o.passOn.begin(), o.passOn.end());
    words.push_back(w.scene);
    words.push_back(w.picture);
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    w.out = std::tmpfile();
    w.err = std::tmpfile();
    if (!w.out || !w.err)
        return -1;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fileno(w.out), 1);
    posix_spawn_file_actions_adddup2(&files, fileno(w.err), 2);
    pid_t pid = -1;
    // This very program, whatever name it was started by.
    if (posix_spawn(&pid, "/proc/self/exe", &files, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

}  // namespace

int runSnapshotBatch(const SnapshotOptions& o)
{
    const std::string& dir = o.outputDir;
    std::vector<Worker> queue;
    const std::vector<std::string> names = pictureNames(o.scenes);
    for (size_t i = 0; i < o.scenes.size(); ++i) {
        Worker w;
        w.scene = o.scenes[i];
        w.picture = dir + "/" + names[i] + ".png";
        queue.push_back(w);
    }
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "ondrix-snapshot: cannot make the folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }

    int jobs = o.jobs > 0 ? o.jobs : int(std::thread::hardware_concurrency());
    if (jobs < 1)
        jobs = 1;
    std::map<pid_t, Worker> running;
    size_t next = 0;
    int failed = 0;
    std::set<std::string> warningsShown;
    std::fflush(stdout);
    while (next < queue.size() || !running.empty()) {
        while (next < queue.size() && int(running.size()) < jobs) {
            Worker w = queue[next++];
            struct stat old;
            if (stat(w.picture.c_str(), &old) == 0) {
                w.oldDevice = old.st_dev;
                w.oldInode = old.st_ino;
            }
            pid_t pid = startWorker(o, w);
            if (pid < 0) {
                std::fprintf(stderr, "ondrix-snapshot: %s: cannot start a worker: %s\n", w.scene.c_str(),
                             std::strerror(errno));
                if (w.out)
                    std::fclose(w.out);
                if (w.err)
                    std::fclose(w.err);
                ++failed;
                continue;
            }
            running[pid] = w;
        }
        if (running.empty())
            break;
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        auto it = running.find(pid);
        if (it == running.end())
            continue;
        Worker w = it->second;
        running.erase(it);
        copyOut(readAll(w.out), stdout);
        copyOut(withoutRepeats(readAll(w.err), warningsShown), stderr);
        const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (exited && newPictureWritten(w))
            continue;
        ++failed;
        if (exited)
            std::fprintf(stderr, "ondrix-snapshot: %s failed (no picture written)\n", w.scene.c_str());
        else if (WIFEXITED(status))
            std::fprintf(stderr, "ondrix-snapshot: %s failed (exit status %d)\n", w.scene.c_str(),
                         WEXITSTATUS(status));
        else
            std::fprintf(stderr, "ondrix-snapshot: %s failed (signal %d)\n", w.scene.c_str(), WTERMSIG(status));
    }
    std::printf("%d of %d pictures written to %s\n", int(o.scenes.size()) - failed, int(o.scenes.size()),
                dir.c_str());
    return failed == 0 ? 0 : 1;
}
