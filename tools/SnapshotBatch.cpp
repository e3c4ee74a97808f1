#include "tools/SnapshotBatch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A scene of the batch, and the picture file that was there before (device,
// inode; 0 for none): a picture counts as written only when a new file stands
// under its name.
struct Job {
    std::string scene, picture;
    dev_t oldDevice = 0;
    ino_t oldInode = 0;
};

// A worker process and the descriptors the batch holds of it.
struct Worker {
    pid_t pid = -1;
    int jobs = -1;           // its standard input: scenes and pictures, each ended by a NUL
    int results = -1;        // its descriptor 3: a status line a picture
    int out = -1, err = -1;  // its standard output and error (temporary files)
    off_t outRead = 0, errRead = 0;  // what of them was printed already
    int current = -1;        // the job it draws, -1 when idle
    std::string partial;     // of a result line
};

// Whether the worker left a new regular file under the picture's name (every
// write is a rename of a complete file, so a new file is a new inode).
bool newPictureWritten(const Job& w)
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

// What was written to a worker's file since `offset`, which moves past it.
std::string readFrom(int fd, off_t& offset)
{
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = pread(fd, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, size_t(n));
        offset += n;
    }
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

// A file for a worker's output, gone from the folder at once.
int outputFile()
{
    char name[] = "/tmp/ondrix-snapshot-XXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd >= 0)
        unlink(name);
    return fd;
}

void closeWorker(Worker& w)
{
    for (int* fd : {&w.jobs, &w.results, &w.out, &w.err})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

// Starts a worker: this very program, whatever name it was started by, with
// the batch's options and "- -" for the scene and the picture it reads from
// its standard input instead.
bool startWorker(const SnapshotOptions& o, Worker& w)
{
    std::vector<std::string> words{ownPath(), BatchWorkerWord};
    words.insert(words.end(), o.passOn.begin(), o.passOn.end());
    words.push_back("-");
    words.push_back("-");
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    int jobs[2] = {-1, -1}, results[2] = {-1, -1};
    w.out = outputFile();
    w.err = outputFile();
    bool ok = w.out >= 0 && w.err >= 0 && pipe2(jobs, O_CLOEXEC) == 0 && pipe2(results, O_CLOEXEC) == 0;
    if (ok) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, jobs[0], 0);
        posix_spawn_file_actions_adddup2(&files, w.out, 1);
        posix_spawn_file_actions_adddup2(&files, w.err, 2);
        posix_spawn_file_actions_adddup2(&files, results[1], 3);
        ok = posix_spawn(&w.pid, "/proc/self/exe", &files, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&files);
    }
    for (int fd : {jobs[0], results[1]})
        if (fd >= 0)
            close(fd);
    w.jobs = jobs[1];
    w.results = results[0];
    if (!ok) {
        w.pid = -1;
        closeWorker(w);
    }
    return ok;
}

// The outcome of a worker's job: its output printed, and whether it failed (said so).
bool jobFailed(const Job& job, Worker& w, std::set<std::string>& warningsShown, bool exited, int status, int signal)
{
    copyOut(readFrom(w.out, w.outRead), stdout);
    copyOut(withoutRepeats(readFrom(w.err, w.errRead), warningsShown), stderr);
    if (exited && status == 0 && newPictureWritten(job))
        return false;
    if (exited && status == 0)
        std::fprintf(stderr, "ondrix-snapshot: %s failed (no picture written)\n", job.scene.c_str());
    else if (exited)
        std::fprintf(stderr, "ondrix-snapshot: %s failed (exit status %d)\n", job.scene.c_str(), status);
    else
        std::fprintf(stderr, "ondrix-snapshot: %s failed (signal %d)\n", job.scene.c_str(), signal);
    return true;
}

}  // namespace

int runSnapshotBatch(const SnapshotOptions& o)
{
    const std::string& dir = o.outputDir;
    std::vector<Job> queue;
    const std::vector<std::string> names = pictureNames(o.scenes);
    for (size_t i = 0; i < o.scenes.size(); ++i) {
        Job j;
        j.scene = o.scenes[i];
        j.picture = dir + "/" + names[i] + ".png";
        queue.push_back(j);
    }
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "ondrix-snapshot: cannot make the folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    // A worker that died before reading its job must not end the batch.
    std::signal(SIGPIPE, SIG_IGN);

    int jobs = o.jobs > 0 ? o.jobs : int(std::thread::hardware_concurrency());
    if (jobs < 1)
        jobs = 1;
    std::vector<Worker> workers;
    size_t next = 0;
    int failed = 0;
    std::set<std::string> warningsShown;
    std::fflush(stdout);
    while (next < queue.size() || !workers.empty()) {
        // As many workers as there are scenes to draw, at most `jobs`.
        size_t busy = 0;
        for (const Worker& w : workers)
            busy += w.current >= 0;
        while (workers.size() < size_t(jobs) && workers.size() < busy + (queue.size() - next)) {
            Worker w;
            if (startWorker(o, w)) {
                workers.push_back(w);
                continue;
            }
            std::fprintf(stderr, "ondrix-snapshot: %s: cannot start a worker: %s\n", queue[next].scene.c_str(),
                         std::strerror(errno));
            ++failed;
            if (++next == queue.size())
                break;
        }
        if (workers.empty())
            break;
        // Each idle worker takes the next scene, or is told there is none.
        for (Worker& w : workers) {
            if (w.current >= 0 || w.jobs < 0)
                continue;
            if (next == queue.size()) {
                close(w.jobs);
                w.jobs = -1;
                continue;
            }
            Job& job = queue[next];
            struct stat old;
            if (stat(job.picture.c_str(), &old) == 0) {
                job.oldDevice = old.st_dev;
                job.oldInode = old.st_ino;
            }
            const std::string words = job.scene + '\0' + job.picture + '\0';
            // A failed write is the worker's end, which its results say.
            if (write(w.jobs, words.data(), words.size()) != ssize_t(words.size())) {
                close(w.jobs);
                w.jobs = -1;
            }
            w.current = int(next++);
        }
        std::vector<pollfd> waits;
        for (const Worker& w : workers)
            waits.push_back(pollfd{w.results, POLLIN, 0});
        if (poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (size_t k = 0; k < workers.size(); ++k) {
            if (waits[k].revents == 0)
                continue;
            Worker& w = workers[k];
            char buffer[256];
            const ssize_t n = read(w.results, buffer, sizeof buffer);
            if (n > 0) {
                w.partial.append(buffer, size_t(n));
                size_t end;
                while ((end = w.partial.find('\n')) != std::string::npos) {
                    const int status = std::atoi(w.partial.substr(0, end).c_str());
                    w.partial.erase(0, end + 1);
                    if (w.current >= 0 && jobFailed(queue[size_t(w.current)], w, warningsShown, true, status, 0))
                        ++failed;
                    w.current = -1;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // The worker has ended: its scene, if it had one, failed with it.
            int status = 0;
            while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (w.current >= 0 && jobFailed(queue[size_t(w.current)], w, warningsShown, WIFEXITED(status),
                                            WIFEXITED(status) ? WEXITSTATUS(status) : 0,
                                            WIFSIGNALED(status) ? WTERMSIG(status) : 0))
                ++failed;
            closeWorker(w);
            w.pid = -1;
        }
        workers.erase(std::remove_if(workers.begin(), workers.end(), [](const Worker& w) { return w.pid < 0; }),
                      workers.end());
    }
    std::printf("%d of %d pictures written to %s\n", int(o.scenes.size()) - failed, int(o.scenes.size()),
                dir.c_str());
    return failed == 0 ? 0 : 1;
}
