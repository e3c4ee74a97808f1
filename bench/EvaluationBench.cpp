// Speed-up of the scene's evaluation with the number of threads: the 6499
// bicubic patches of bench_scenes' quads.ox (and the degree-10 triangles of
// tris.ox) read once per run, then evaluated at level 5 on 1, 2, 4, 8 and all
// hardware threads. Each run reads the scene anew outside the timing.
//
//   evaluation_bench FOLDER   (FOLDER holds quads.ox and tris.ox)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "base/Allocation.h"
#include "objects/Object.h"
#include "scene/Loader.h"
#include "scene/ParallelEvaluation.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

namespace {

std::string folder = "/tmp/ondrix-bench";

// Reads the scene, evaluating nothing (level 0 samples cost next to nothing),
// then sets every group's level.
void readScene(const char* name, int level)
{
    std::string path = folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return;
    substLevel = 1;
    // The load's lines go nowhere; the benchmark's own output stays.
    std::fflush(stdout);
    const int saved = dup(1), quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    loadScene(f);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(quiet);
    std::fclose(f);
    for (int g = 0; g <= groupCount; ++g)
        groupLevel[g] = level;
    // Sampled again from the control nets: the level-1 samples go.
    for (int p = 1; p <= patchCount; ++p)
        if (patches[p].kind != 1)
            static_cast<Bezier*>(patches[p].object)->releaseSamples();
}

void evaluate(benchmark::State& state, const char* name)
{
    const int threads = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        readScene(name, 5);
        state.ResumeTiming();
        evaluatePatches(threads);
    }
    state.counters["threads"] = threads;
}

void BM_Quads(benchmark::State& state) { evaluate(state, "quads.ox"); }
void BM_Tris(benchmark::State& state) { evaluate(state, "tris.ox"); }

const int all = int(std::thread::hardware_concurrency());
BENCHMARK(BM_Quads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(all)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tris)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(all)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        folder = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
