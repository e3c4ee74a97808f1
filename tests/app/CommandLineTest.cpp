/*
 * Checks how the program's arguments become a program directory, a scene file name and a level,
 * and how unusable ones end the program. Accepted and over-long lines are parsed inside the test
 * process through parse(), which clears the global results, runs the parser and copies them out.
 * Help, version and malformed lines run the real binary instead, so that its output and exit
 * status can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "scene/RunOptions.h"
#include "tests/support/TestSupport.h"

namespace {

struct Parsed {
    std::string dir, file;
    int level;
};

Parsed parse(std::vector<std::string> args)
{
    // The pointers refer to the strings in args, so args must not change until the parser returns.
    // No null pointer follows the last entry, unlike in main's argv; only the count marks the end.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(&a[0]);
    // The results are globals that outlive a call: without this reset, level 3 from one case could
    // show up in the next, which expects 0.
    programDir[0] = '\0';
    sceneFileName[0] = '\0';
    substLevel = 0;
    parseCommandLine(int(argv.size()), argv.data());
    return {programDir, sceneFileName, substLevel};
}

TEST(CommandLine, AcceptedCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        Parsed expected;
    } cases[] = {
        {{"ondrix"}, {"", "", 0}},
        {{"/opt/ondrix/bin/ondrix", "scene.ox"}, {"/opt/ondrix/bin/", "scene.ox", 0}},
        {{"bin\\ondrix.exe", "scene.ox", "-subst", "3"}, {"bin\\", "scene.ox", 3}},
        {{"./ondrix", "scene.ox", "-subst", "x"}, {"./", "scene.ox", 0}},
        {{"ondrix", "C:\\My", "Scenes\\a.ox"}, {"", "C:\\My Scenes\\a.ox", 0}},
        {{"ondrix", "C:\\My", "long", "Scenes\\a.ox", "-subst", "2"}, {"", "C:\\My long Scenes\\a.ox", 2}},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.dir, c.expected.dir) << c.args[0];
        EXPECT_EQ(p.file, c.expected.file) << c.args.size();
        EXPECT_EQ(p.level, c.expected.level) << c.args.size();
    }
}

TEST(CommandLine, PathsTooLongForTheBuffersAreRefusedWhole)
{
    FatalCatcher catcher;
    // As many characters as the buffer has bytes, leaving no room for the terminating null.
    std::string longName(PathBufferSize, 'a');
    std::string longDir = std::string(PathBufferSize, 'd') + "/ondrix";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"ondrix", longName}, "Path too long (at most 499 characters): " + longName + "\n"},
        {{"ondrix", "C:" + longName.substr(0, 250), longName.substr(0, 250)},
         "Path too long (at most 499 characters): C:" + longName.substr(0, 250) + " " + longName.substr(0, 250) +
             "\n"},
        {{longDir, "a.ox"},
         "Path too long (at most 499 characters): " + longDir.substr(0, longDir.size() - 6) + "\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // Stays 0 if nothing is thrown, so a path wrongly accepted fails the check for -1 below.
        int status = 0;
        try {
            parse(c.args);
        } catch (const FatalStatus& f) {
            status = f.status;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(status, -1);
    }
    // 499 characters still fit.
    Parsed p = parse({"ondrix", std::string(499, 'b')});
    EXPECT_EQ(p.file.size(), 499u);
}

// Help and version need no display and show no box: the program ends at once.
TEST(CommandLine, HelpAndVersionExitWithZero)
{
    const struct {
        const char* arg;
        const char* text;
    } cases[] = {
        {"--help", "usage: "},
        {"-h", "  -subst LEVEL"},
        {"--version", "Ondrix " ONDRIX_VERSION "\n"},
        {"-V", "Ondrix " ONDRIX_VERSION "\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runOndrix({c.arg}, makeTempDir(), "", 20, {"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(run.status, 0) << c.arg << run.err;
        EXPECT_NE(run.out.find(c.text), std::string::npos) << c.arg << run.out;
        EXPECT_EQ(run.err, "") << c.arg;
    }
}

TEST(CommandLine, BadCommandLinesPrintTheUsageAndExitWith255)
{
    const std::string program = ONDRIX_BINARY;
    // Compared whole, so the space before each line break counts.
    const std::string usage = "usage: " + program + " <inputfile> \nexample: " + program + " data/twg2.ox \n";
    std::vector<std::vector<std::string>> cases = {
        {"my", "scene.ox"},
        {"-subst", "3"},
        {"a", "-Subst", "2"},
    };
    for (const auto& args : cases) {
        ProgramRun run = runOndrix(args, makeTempDir());
        EXPECT_EQ(run.out, usage) << args[0];
        // A parent process sees only the low eight bits of an exit status, so -1 arrives as 255.
        EXPECT_EQ(run.status, 255) << args[0];
    }
}

}  // namespace
