#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
// 36 (2^L + 1)^2 x 96 bytes (point, normal: four doubles each; four curvature
// values) and the subdivision grid (3 2^L + 1)^2 x 32 bytes more, worked out
// by hand: level 4 1,075,616, 5 4,064,672, 6 15,793,568, 8 247,188,896.
TEST(MemoryEstimate, HighestLevelThatFits)
{
    const struct {
        size_t limit;
        int level;
        const char* line;  // the warning, or "" when the level stays
    } table[] = {
        {size_t(1) << 40, 8, ""},
        {247188896, 8, ""},
        {247188895, 7, "Warning: subdivision level 8 needs 235 MB, 235 MB are available; level 7 is used \n"},
        {16000000, 6, "Warning: subdivision level 8 needs 235 MB, 15 MB are available; level 6 is used \n"},
        {4064672, 5, "Warning: subdivision level 8 needs 235 MB, 3 MB are available; level 5 is used \n"},
        {4064671, 4, "Warning: subdivision level 8 needs 235 MB, 3 MB are available; level 4 is used \n"},
        // Even level 0 does not fit: it is tried, and only a refused allocation would end the program.
        {100, 0, "Warning: subdivision level 8 needs 235 MB, 0 MB are available; level 0 is used \n"},
    };
    setenv("ONDRIX_THREADS", "1", 1);
    const int oldLevel = substLevel;
    for (const auto& row : table) {
        SCOPED_TRACE(row.limit);
        memoryLimit = row.limit;
        const std::string out = loadExample("quad_hull_flaw.ox", 8);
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

// Without a limit of its own the loader takes what the system leaves the
// process (here a limit on its address space, as ulimit -v sets, 100 MB above
// what it holds): a level whose samples could not be held is lowered before
// anything is allocated, instead of the program ending half way through.
TEST(MemoryEstimate, LevelBeyondTheMachineIsLowered)
{
    EXPECT_GT(memoryForSamples(), size_t(1) << 20);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        unsigned long long vmKib = 0;
        while (status && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %llu", &vmKib) == 1)
                break;
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t((vmKib + 100 * 1024) * 1024);
        setrlimit(RLIMIT_AS, &limit);
        setenv("ONDRIX_THREADS", "1", 1);
        std::fputs(loadExample("quad_paraboloid.ox", 15).c_str(), stdout);
        std::printf("level %d\n", static_cast<QuadBezier*>(patches[1].object)->resolution);
        std::fflush(stdout);
        _exit(0);
    }
    close(out[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, size_t(n));
    close(out[0]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    // 32769^2 samples of 96 bytes and a grid of 65537^2 points of 32 bytes;
    // of 90 MB, level 9 takes 25 MB and its grid 34 MB, level 10 four times that.
    EXPECT_NE(printed.find("Warning: subdivision level 15 needs 229386 MB, "), std::string::npos) << printed;
    EXPECT_NE(printed.find("MB are available; level 9 is used \n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("level 512\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("not enough memory"), std::string::npos) << printed;
}
}  // namespace
