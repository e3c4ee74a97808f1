#include <algorithm>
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

// ./run.sh on a fresh build folder builds the viewer and its tools, none of the
// tests, and opens the window; without a display it says so in one line.
TEST(RunScript, BuildsWhatItRunsAndNeedsADisplay)
{
    const std::string build = makeTempDir() + "/build";
    const ProgramRun run =
        runProgram("/bin/bash", {"./run.sh"}, ONDRIX_SOURCE_DIR, LoadDoneMarker, 900,
                   {"ONDRIX_BUILD_DIR=" + build, "ONDRIX_BUILD_LOCKED", "XDG_CONFIG_HOME=" + makeTempDir()});
    EXPECT_TRUE(run.stopped) << run.out << run.err;
    for (const char* program : {"ondrix", "ondrix-snapshot", "ondrix-convert", "room.bmp"})
        EXPECT_FALSE(readFile(build + "/" + program).empty()) << program;
    for (const char* test : {"tests/app/app_tests", "tests/scene/scene_tests", "bench/evaluation_bench"})
        EXPECT_TRUE(readFile(build + "/" + test).empty()) << test;

    const ProgramRun headless = runProgram("/bin/bash", {"./run.sh"}, ONDRIX_SOURCE_DIR, "", 120,
                                           {"ONDRIX_BUILD_DIR=" + build, "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(headless.status, 1);
    EXPECT_EQ(headless.out, "");
    EXPECT_EQ(std::count(headless.err.begin(), headless.err.end(), '\n'), 1) << headless.err;
    EXPECT_NE(headless.err.find("no display"), std::string::npos) << headless.err;
}
