#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>
#include <regex>
#include <string>
#include <vector>

#include "base/Allocation.h"
#include "base/Fatal.h"
#include "base/RangeThreads.h"
#include "geometry/Curvature.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "scene/Loader.h"
#include "scene/ParallelEvaluation.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"

namespace {

std::string example(const char* name) { return readFile(std::string(ONDRIX_EXAMPLES_DIR) + "/" + name); }

// Patches that print while they are evaluated, and one whose samples all have
// undefined curvature (every point equal), first, so that the range is seeded
// by a later patch; between them the bundled examples of every kind. The group
// line first: a later load would put patches before it into the last group.
std::string mixedScene()
{
    std::string collapsed = "group 0 first\n5 2 2\n";
    for (int i = 0; i < 9; ++i)
        collapsed += "1 2 3\n";
    return collapsed + example("quad_normal_patch.ox") + "group 0 flat\n4 0\n0 0 0\n" +
           example("quad_hull_flaw.ox") + example("tri_network.ox") + example("quad_sphere_band.ox") +
           "3 0\n0 0 0\n" + example("tri_normal_patch.ox") + example("mesh_groups.ox") +
           example("quad_normal_patch.ox") + example("quad_paraboloid.ox");
}

// Every byte of every patch's samples and of the tracked range.
std::string sampleBytes()
{
    std::string bytes;
    auto add = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    for (int p = 1; p <= patchCount; ++p) {
        auto* b = dynamic_cast<Bezier*>(patches[p].object);
        if (!b || !b->evaluated)
            continue;
        size_t count = patches[p].kind == 3 || patches[p].kind == 9
                           ? TriBezier::sampleCount(b->resolution)
                           : static_cast<QuadBezier*>(b)->sampleCount();
        add(b->samplePoints, count * sizeof(SamplePoint));
        add(b->sampleNormals, count * sizeof(SampleNormal));
        add(b->sampleCurvatures, count * sizeof(CurvatureRecord));
    }
    add(curvatureMin, sizeof curvatureMin);
    add(curvatureMax, sizeof curvatureMax);
    return bytes;
}

struct Load {
    std::string out;
    std::string bytes;
};

Load loadWith(const std::string& path, const char* threads)
{
    setenv("ONDRIX_THREADS", threads, 1);
    std::FILE* f = std::fopen(path.c_str(), "r");
    testing::internal::CaptureStdout();
    loadScene(f);
    std::fflush(stdout);
    std::fclose(f);
    unsetenv("ONDRIX_THREADS");
    // The load's own timings are the only lines that may differ.
    std::string out = std::regex_replace(testing::internal::GetCapturedStdout(),
                                         std::regex("time used: [0-9]+ milliseconds"), "time used");
    return Load{out, sampleBytes()};
}

TEST(ParallelEvaluation, SameSamplesRangeAndLinesAsOneThread)
{
    const std::string path = writeFile(makeTempDir(), "mixed.ox", mixedScene());
    const Load serial = loadWith(path, "1");
    ASSERT_GT(patchCount, 80);
    // The lines that evaluation prints, in patch order.
    EXPECT_NE(serial.out.find("using artificial normals\nWarning: tensor-product patch of degree 0 0 not "
                              "evaluated \n"),
              std::string::npos)
        << serial.out;
    EXPECT_NE(serial.out.find("Warning: triangular patch of degree 0 not evaluated \nusing artificial normals\n"),
              std::string::npos)
        << serial.out;
    for (const char* threads : {"2", "3", "8", "64"}) {
        SCOPED_TRACE(threads);
        const Load parallel = loadWith(path, threads);
        EXPECT_EQ(parallel.out, serial.out);
        EXPECT_TRUE(parallel.bytes == serial.bytes) << "samples or range differ";
    }
}

// At level 5 the samples take one block of the load (past a megabyte): the
// evaluated patches share it, give what one thread gives, and a patch
// evaluated again on its own gets arrays of its own with the same values.
TEST(ParallelEvaluation, ALoadsBlockHoldsTheSamePatchesSamples)
{
    const std::string path = writeFile(makeTempDir(), "mixed.ox", mixedScene());
    substLevel = 5;
    const Load serial = loadWith(path, "1");
    const Load parallel = loadWith(path, "8");
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_TRUE(parallel.bytes == serial.bytes) << "samples or range differ";
    std::vector<Bezier*> evaluated;
    for (int p = 1; p <= patchCount; ++p)
        if (auto* b = dynamic_cast<Bezier*>(patches[p].object); b && b->evaluated)
            evaluated.push_back(b);
    ASSERT_GT(evaluated.size(), 70u);
    // Under a sanitizer no block is mapped: each patch allocates its own.
    const bool blocks = mapUntouchedBlock(size_t(1) << 20) != nullptr;
    for (Bezier* b : evaluated) {
        EXPECT_EQ(bool(b->sampleOwner), blocks);
        EXPECT_EQ(b->sampleOwner.get(), evaluated.front()->sampleOwner.get());
    }
    Bezier* again = evaluated[evaluated.size() / 2];
    const std::string before = sampleBytes();
    testing::internal::CaptureStdout();
    again->evaluate(5);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(again->sampleOwner);
    EXPECT_TRUE(sampleBytes() == before);
    substLevel = 0;
    releaseScene();
}

// The lines before a fatal end and its status are those of one thread: the
// patches before it print in order, nothing after it does.
TEST(ParallelEvaluation, DegreeBeyondTheNetEndsAfterTheLinesOfTheEarlierPatches)
{
    std::string degree41 = "3 41\n";
    for (int p = 0; p < 42 * 43 / 2; ++p)
        degree41 += "0 0 " + std::to_string(p) + "\n";
    const std::string dir = makeTempDir();
    writeFile(dir, "scene.ox",
              example("quad_normal_patch.ox") + example("quad_hull_flaw.ox") + example("quad_normal_patch.ox") +
                  degree41 + example("quad_normal_patch.ox"));
    const ProgramRun serial = runOndrix({"scene.ox"}, dir, "", 120, {"ONDRIX_THREADS=1"});
    const ProgramRun parallel = runOndrix({"scene.ox"}, dir, "", 120, {"ONDRIX_THREADS=8"});
    EXPECT_EQ(serial.status, 0);
    EXPECT_EQ(parallel.status, 0);
    const std::string tail =
        "using artificial normals\nusing artificial normals\nMaximum degree 40 reached, please increase the number.\n";
    ASSERT_GE(serial.out.size(), tail.size());
    EXPECT_EQ(serial.out.substr(serial.out.size() - tail.size()), tail) << serial.out;
    EXPECT_EQ(std::regex_replace(parallel.out, std::regex("time used: [0-9]+"), ""),
              std::regex_replace(serial.out, std::regex("time used: [0-9]+"), ""));
}

// A worker whose patch runs out of memory stops there; the loading thread
// prints the lines of the patches before it, then that patch's message, and
// ends with its status, as one thread would have.
TEST(ParallelEvaluation, OutOfMemoryOnAWorkerEndsInPatchOrder)
{
    const std::string path = writeFile(makeTempDir(), "scene.ox",
                                       example("quad_normal_patch.ox") + example("quad_hull_flaw.ox") +
                                           example("quad_normal_patch.ox"));
    auto run = [&](int threads) {
        std::FILE* f = std::fopen(path.c_str(), "r");
        testing::internal::CaptureStdout();
        loadScene(f);
        std::fclose(f);
        // No sample count of level 30 fits an address space: every patch of the
        // hull ends the program, the first of them for good.
        for (int g = 1; g <= groupCount; ++g)
            if (std::strcmp(groupNames[g], "hull") == 0)
                groupLevel[g] = 30;
        std::printf("evaluating\n");
        int status = -1;
        {
            FatalCatcher catcher;
            try {
                evaluatePatches(threads);
            } catch (const FatalStatus& fatal) {
                status = fatal.status;
            }
        }
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        return std::make_pair(status, out.substr(out.find("evaluating\n")));
    };
    const auto serial = run(1);
    EXPECT_EQ(serial.first, 1);
    EXPECT_EQ(serial.second, "evaluating\nusing artificial normals\nnot enough memory\n");
    const auto parallel = run(8);
    EXPECT_EQ(parallel, serial);
}

TEST(ParallelEvaluation, ThreadsFromTheEnvironmentOrTheMachine)
{
    const int machine = evaluationThreads();
    EXPECT_GE(machine, 1);
    const struct {
        const char* value;
        int threads;
    } table[] = {{"1", 1}, {"8", 8}, {"256", 256}, {"0", machine}, {"257", machine}, {"many", machine}};
    for (const auto& row : table) {
        setenv("ONDRIX_THREADS", row.value, 1);
        EXPECT_EQ(evaluationThreads(), row.threads) << row.value;
    }
    unsetenv("ONDRIX_THREADS");
}

}  // namespace
