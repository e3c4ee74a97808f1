#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

// Four builds started at once in one fresh build folder, as several ./run.sh or
// ./test.sh in one clone do: each configures and builds a small target, and
// every one of them succeeds. Without turns, CMake's configure steps trip over
// each other's files.
TEST(BuildScript, BuildsStartedAtOnceTakeTurns)
{
    const std::string logs = makeTempDir();
    const std::string build = makeTempDir() + "/build";
    const std::string script =
        "unset ONDRIX_BUILD_LOCKED; export ONDRIX_BUILD_DIR='" + build + "' ONDRIX_JOBS=1\n"
        "for i in 0 1 2 3; do scripts/build.sh --target make_room_texture >'" + logs + "'/$i.log 2>&1 & pids[$i]=$!; done\n"
        "for i in 0 1 2 3; do wait ${pids[$i]}; echo \"build $i: $?\"; done\n";
    ProgramRun run = runProgram("/bin/bash", {"-c", script}, ONDRIX_SOURCE_DIR, "", 600);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(run.out.find("build " + std::to_string(i) + ": 0\n"), std::string::npos)
            << run.out << readFile(logs + "/" + std::to_string(i) + ".log");
    }
    EXPECT_FALSE(readFile(build + "/examples/make_room_texture").empty());
}
