// What reading an import in its child process costs: a STEP file of 513 faces
// (19 filleted blocks with holes) and a binary PLY of 4,000,000 vertices
// (8,000,000 triangles), each opened as the program opens it (read, then
// handed to the store with the evaluation) with the read in the guarded child
// (readImportedFile) and in this process (readImportedFileHere), side by side
// in shuffled rounds of one run each. Prints the medians and their ratio, for
// the read alone and for the whole open.
//   import_child_bench [ROUNDS]   (default 9)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "base/Allocation.h"
#include "import/SceneImport.h"
#include "scene/SceneStore.h"

namespace {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Run {
    double read = 0, open = 0;
};

// One open as the program opens a file (app/SceneOpen): the read (in the
// child or here), the hand-over, then the read's data freed and given back to
// the system; standard output (the load's lines) to /dev/null meanwhile.
Run openOnce(const std::string& path, ImportFormat format, bool inChild)
{
    std::fflush(stdout);
    const int saved = dup(1), null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    ::close(null);
    Run run;
    const double t0 = now();
    ImportedScene scene;
    std::string reason;
    const bool ok = inChild ? readImportedFile(path, format, scene, reason)
                            : readImportedFileHere(path, format, scene, reason);
    const double t1 = now();
    if (ok)
        handOverScene(scene, 0);
    scene = ImportedScene();
    returnFreedMemory();
    run.read = t1 - t0;
    run.open = now() - t0;
    std::fflush(stdout);
    dup2(saved, 1);
    ::close(saved);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        std::exit(1);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string dir = (std::filesystem::temp_directory_path() / "ondrix-import-child-bench").string();
    std::filesystem::create_directories(dir);
    const std::string step = dir + "/blocks.step", ply = dir + "/torus4m.ply";
    if (!std::filesystem::exists(step))
        writeStepFile({{"blocks", makeBlockRow(19)}}, step);
    if (!std::filesystem::exists(ply))
        writePlyFile(torusMesh(5, 1.5, 2000, 2000, true), ply, true);

    struct Case {
        const char* name;
        std::string path;
        ImportFormat format;
        bool inChild;
        std::vector<Run> runs;
    };
    std::vector<Case> cases = {{"STEP 513 faces, child", step, ImportFormat::Step, true, {}},
                               {"STEP 513 faces, here", step, ImportFormat::Step, false, {}},
                               {"PLY 4M vertices, child", ply, ImportFormat::Ply, true, {}},
                               {"PLY 4M vertices, here", ply, ImportFormat::Ply, false, {}}};
    for (Case& c : cases)
        openOnce(c.path, c.format, c.inChild);  // warm the file cache and the libraries
    std::mt19937 shuffle(27);
    std::vector<size_t> order{0, 1, 2, 3};
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (size_t k : order)
            cases[k].runs.push_back(openOnce(cases[k].path, cases[k].format, cases[k].inChild));
    }
    resetSceneStore();
    // The child's own part: the PLY read here once, then only handed back by
    // a child (the fork, the pipe, the arrays built here anew).
    ImportedScene cached;
    std::string why;
    readImportedFileHere(ply, ImportFormat::Ply, cached, why);
    std::vector<double> transfers;
    for (int r = 0; r < rounds; ++r) {
        ImportedScene back;
        const double t0 = now();
        readInChild([&](ImportedScene& s, std::string&) { s = std::move(cached); return true; }, back, why,
                    importLimits());
        transfers.push_back(now() - t0);
    }
    std::printf("%d shuffled rounds; medians in seconds\n", rounds);
    std::printf("%-26s %10s %10s\n", "", "read", "open");
    std::vector<double> reads, opens;
    for (Case& c : cases) {
        std::vector<double> r, o;
        for (const Run& run : c.runs)
            r.push_back(run.read), o.push_back(run.open);
        reads.push_back(median(r));
        opens.push_back(median(o));
        std::printf("%-26s %10.4f %10.4f\n", c.name, reads.back(), opens.back());
    }
    std::printf("child / here, STEP: read %.3f, open %.3f\n", reads[0] / reads[1], opens[0] / opens[1]);
    std::printf("child / here, PLY:  read %.3f, open %.3f\n", reads[2] / reads[3], opens[2] / opens[3]);
    std::printf("PLY 4M vertices handed back alone (fork, pipe, arrays): %.4f\n", median(transfers));
    return 0;
}
