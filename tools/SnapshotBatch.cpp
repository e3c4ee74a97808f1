/*
 * Renders many scenes by starting this same executable once for each and gathering the results.
 * The picture names are worked out and checked for clashes before anything is created or started;
 * then one loop fills the free worker places and waits for whichever worker ends first. Each
 * worker writes to its own pair of temporary files, held in its Worker record from the start to
 * the copying, so texts of workers that overlap in time do not mix.
 */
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

// Copies of a Worker share the same two streams, so they are closed in one place only: copyOut
// after the worker has ended, or the failed-start branch of runSnapshotBatch.
struct Worker {
    std::string scene, picture;
    std::FILE* out = nullptr;  // the worker's standard output and error, kept until it ends
    std::FILE* err = nullptr;
};

// Picture name of a scene: its file name without the last extension.
std::string pictureName(const std::string& scene)
{
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    std::string name = scene.substr(scene.find_last_of('/') + 1);
    size_t dot = name.rfind('.');
    // A leading dot is no extension: ".scene" gives ".scene.png", "a.b.obj" gives "a.b.png".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".png";
}

void copyOut(std::FILE* from, std::FILE* to)
{
    // The worker wrote through a duplicate descriptor that shares this file's offset, which
    // therefore stands at the end of the text.
    std::rewind(from);
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        std::fwrite(buffer, 1, n, to);
    std::fclose(from);
    std::fflush(to);
}

pid_t startWorker(const SnapshotOptions& o, Worker& w)
{
    std::vector<std::string> words{"ondrix-snapshot"};
    words.insert(words.end(), o.passOn.begin(), o.passOn.end());
    words.push_back(w.scene);
    words.push_back(w.picture);
    std::vector<char*> argv;
    // These pointers reach into `words`, which must stay unchanged until the spawn call is done.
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
    std::set<std::string> names;
    for (const std::string& scene : o.scenes) {
        Worker w;
        w.scene = scene;
        w.picture = dir + "/" + pictureName(scene);
        // "a/x.obj" and "b/x.ply" would both write DIR/x.png.
        if (!names.insert(w.picture).second) {
            std::fprintf(stderr, "ondrix-snapshot: two scenes would write %s\n", w.picture.c_str());
            return 2;
        }
        queue.push_back(w);
    }
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "ondrix-snapshot: cannot make the folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }

    int jobs = o.jobs > 0 ? o.jobs : int(std::thread::hardware_concurrency());
    // hardware_concurrency may give 0 when the number of cores is unknown.
    if (jobs < 1)
        jobs = 1;
    std::map<pid_t, Worker> running;
    size_t next = 0;
    int failed = 0;
    std::fflush(stdout);
    while (next < queue.size() || !running.empty()) {
        while (next < queue.size() && int(running.size()) < jobs) {
            Worker w = queue[next++];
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
        // Empty here means that the queue has run out too, as the last starts failed; there is no
        // worker to wait for.
        if (running.empty())
            break;
        int status = 0;
        // Waiting for any child lets a short scene free its place while a long one still runs.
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
        copyOut(w.out, stdout);
        copyOut(w.err, stderr);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            continue;
        ++failed;
        if (WIFEXITED(status))
            std::fprintf(stderr, "ondrix-snapshot: %s failed (exit status %d)\n", w.scene.c_str(),
                         WEXITSTATUS(status));
        else
            std::fprintf(stderr, "ondrix-snapshot: %s failed (signal %d)\n", w.scene.c_str(), WTERMSIG(status));
    }
    std::printf("%d of %d pictures written to %s\n", int(o.scenes.size()) - failed, int(o.scenes.size()),
                dir.c_str());
    return failed == 0 ? 0 : 1;
}
