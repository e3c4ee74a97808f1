#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "objects/QuadBezier.h"
#include "scene/Loader.h"
#include "scene/MemoryEstimate.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"

namespace {

// The hull's 36 bicubic patches on one thread: at level L their samples take
// 36 (2^L + 1)^2 x 80 bytes (point, normal: three doubles each; four curvature
// values) and the subdivision grid (3 2^L + 1)^2 x 32 bytes more, worked out
// by hand, with its net of 16 points moved to the patch's origin (512 bytes):
// level 4 909,664, 5 3,437,920, 6 13,360,480, 8 209,145,184; level 0 takes
// 320 bytes a patch and 1,024 for the one patch being evaluated.
TEST(MemoryEstimate, HighestLevelThatFits)
{
    const struct {
        size_t limit;
        int level;
        const char* line;  // the warning, or "" when the level stays
        int patches;       // how many the scene keeps
    } table[] = {
        {size_t(1) << 40, 8, "", 36},
        {209145184, 8, "", 36},
        {209145183, 7, "Warning: subdivision level 8 needs 199 MB, 199 MB are available; level 7 is used \n", 36},
        {16000000, 6, "Warning: subdivision level 8 needs 199 MB, 15 MB are available; level 6 is used \n", 36},
        {3437920, 5, "Warning: subdivision level 8 needs 199 MB, 3 MB are available; level 5 is used \n", 36},
        {3437919, 4, "Warning: subdivision level 8 needs 199 MB, 3 MB are available; level 4 is used \n", 36},
        {12544, 0, "Warning: subdivision level 8 needs 199 MB, 0 MB are available; level 0 is used \n", 36},
        // Not even level 0 fits: the scene keeps the patches that do.
        {12543, 0,
         "level 0 is used \nWarning: the 36 patches need 0 MB even at level 0, 0 MB are available; the first 35 "
         "patches are loaded \n",
         35},
        {1024 + 320 * 10, 0, "the first 10 patches are loaded \n", 10},
        {100, 0, "the first 0 patches are loaded \n", 0},
    };
    setenv("ONDRIX_THREADS", "1", 1);
    const int oldLevel = substLevel;
    for (const auto& row : table) {
        SCOPED_TRACE(row.limit);
        memoryLimit = row.limit;
        const std::string out = loadExample("quad_hull_flaw.ox", 8);
        ASSERT_EQ(patchCount, row.patches) << out;
        if (row.patches == 0)
            continue;
        const auto* patch = static_cast<QuadBezier*>(patches[1].object);
        EXPECT_EQ(groupLevel[patches[1].group], row.level);
        EXPECT_EQ(patch->resolution, 1 << row.level);
        EXPECT_TRUE(patch->evaluated);
        const std::string line = row.line;
        if (line.empty())
            EXPECT_EQ(out.find("Warning: subdivision level"), std::string::npos) << out;
        else
            EXPECT_NE(out.find(line), std::string::npos) << out;
    }
    memoryLimit = 0;
    substLevel = oldLevel;
    unsetenv("ONDRIX_THREADS");
}

// The child of the test below, run as a program of its own: loads the scene
// ONDRIX_CHILD_SCENE at level ONDRIX_CHILD_LEVEL with an address space that may
// grow by ONDRIX_CHILD_HEADROOM MB beyond what it holds (as ulimit -v would
// set it), and prints what the load printed and the first patch's resolution.
TEST(MemoryEstimateChild, LoadsUnderAnAddressSpaceLimit)
{
    const char* scene = std::getenv("ONDRIX_CHILD_SCENE");
    if (!scene)
        GTEST_SKIP() << "run by LevelBeyondTheMachineIsLowered";
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    unsigned long long vmKib = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %llu", &vmKib) == 1)
            break;
    const unsigned long long headroom = std::strtoull(std::getenv("ONDRIX_CHILD_HEADROOM"), nullptr, 10);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t((vmKib + headroom * 1024) * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    substLevel = std::atoi(std::getenv("ONDRIX_CHILD_LEVEL"));
    std::FILE* f = std::fopen(scene, "r");
    loadScene(f);
    if (patchCount > 0)
        std::printf("resolution %d\n", static_cast<QuadBezier*>(patches[1].object)->resolution);
    else
        std::printf("no patches\n");
    std::fflush(stdout);
}

std::string loadUnderLimit(const std::string& path, int level, unsigned long long headroom)
{
    const ProgramRun run = runProgram("/proc/self/exe", {"--gtest_filter=MemoryEstimateChild.*"}, "", "", 120,
                                      {"ONDRIX_CHILD_SCENE=" + path, "ONDRIX_CHILD_LEVEL=" + std::to_string(level),
                                       "ONDRIX_CHILD_HEADROOM=" + std::to_string(headroom), "ONDRIX_THREADS=1",
                                       "DISPLAY", "QT_QPA_PLATFORM"});
    return run.out + "exit status " + std::to_string(run.status) + "\n";
}

// Without a limit of its own, the estimate leaves four tenths of what the
// system has available to the rest (the machine's own figure, read here).
TEST(MemoryEstimate, KeepsFourTenthsOfTheAvailableMemory)
{
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    ASSERT_NE(f, nullptr);
    char line[256];
    double availableKib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %lf kB", &availableKib) == 1)
            break;
    std::fclose(f);
    ASSERT_GT(availableKib, 0);
    const double share = double(memoryForSamples()) / (availableKib * 1024);
    EXPECT_GT(share, 0.55);
    EXPECT_LE(share, 0.61);
}

// A tensor-product patch of degrees 1 and 99999: its net of 200,000 points
// (6.1 MB) can be read, but even level 0 needs it twice more (moved to the
// patch's origin, and as the subdivision grid).
std::string longNet()
{
    std::string scene = "5 1 99999\n";
    for (int i = 0; i < 200000; ++i)
        scene += std::to_string(i % 2) + " " + std::to_string(i / 2) + " 0\n";
    return scene;
}

// Without a limit of its own the loader takes what the system leaves the
// process: a level whose samples, or whose subdivision grid, could not be held
// is lowered before anything is allocated, instead of the program ending half
// way through (or being ended by the system). Where not even level 0 fits,
// the scene keeps the patches that do.
TEST(MemoryEstimate, LevelBeyondTheMachineIsLowered)
{
    EXPECT_GT(memoryForSamples(), size_t(1) << 20);
    const struct {
        const char* name;
        std::string scene;
        int level;
        unsigned long long headroom;
        const char* needs;  // worked out by hand
        const char* used;
        const char* lines;  // printed after the warning, one after the other
        int status;
    } table[] = {
        // 32769^2 samples of 80 bytes and a grid of 65537^2 points of 32 bytes;
        // of 60 MB, level 9 takes 20 MB and its grid 32 MB, level 10 four times that.
        {"paraboloid", readFile(std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox"), 15, 100,
         "Warning: subdivision level 15 needs 213001 MB, ", "MB are available; level 9 is used \n",
         "resolution 512\n", 0},
        // Level 5: a grid of 33 x 3199969 points and the moved net, 3228 MB;
        // of the 6 MB, the net read leaves less than the 12.2 MB of level 0.
        {"net beyond level 0", longNet(), 5, 10, "Warning: subdivision level 5 needs 3228 MB, ",
         "MB are available; level 0 is used \n",
         "Warning: the 1 patches need 12 MB even at level 0, ", 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // AddressSanitizer ends a refused allocation with its own report, and
        // its shadow memory needs the address space the limit takes away.
        if (underAddressSanitizer && row.status != 0)
            continue;
        const std::string printed = loadUnderLimit(writeFile(makeTempDir(), "scene.ox", row.scene), row.level, row.headroom);
        EXPECT_NE(printed.find(row.needs), std::string::npos) << printed;
        EXPECT_NE(printed.find(row.used), std::string::npos) << printed;
        EXPECT_NE(printed.find(row.lines), std::string::npos) << printed;
        const std::string status = "exit status " + std::to_string(row.status) + "\n";
        EXPECT_EQ(printed.substr(printed.size() - std::min(printed.size(), status.size())), status) << printed;
        if (row.status == 0)
            EXPECT_EQ(printed.find("not enough memory"), std::string::npos) << printed;
    }
}
}  // namespace
