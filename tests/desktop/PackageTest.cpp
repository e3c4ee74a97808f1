/*
 * Builds a Debian package with cpack, then queries it with dpkg-deb: name, version, dependencies
 * and contents. The contents are compared with the same list that the install tests use, moved
 * under usr/.
 */
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/desktop/InstalledFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
// Tool output ends in a newline, which would otherwise end up inside the package's file name.
std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}
}  // namespace

// cpack -G DEB builds the package from the install rules, under /usr, with
// the run-time dependencies worked out from the programs' libraries.
TEST(DebianPackage, BuildsWithComputedDependenciesAndTheInstalledFiles)
{
    std::string out = makeTempDir();
    ProgramRun run = runProgram(CPACK_COMMAND, {"-G", "DEB", "--config", ONDRIX_BUILD_DIR "/CPackConfig.cmake", "-B", out},
                                out, "", 240);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string arch = trimmed(runTool({"dpkg", "--print-architecture"}).out);
    std::string deb = out + "/ondrix_" ONDRIX_VERSION "_" + arch + ".deb";
    ASSERT_TRUE(fs::exists(deb)) << run.out;

    EXPECT_EQ(trimmed(runTool({"dpkg-deb", "-f", deb, "Package"}).out), "ondrix");
    EXPECT_EQ(trimmed(runTool({"dpkg-deb", "-f", deb, "Version"}).out), ONDRIX_VERSION);
    // The libraries the program links, each by its Debian 12 package.
    std::string depends = runTool({"dpkg-deb", "-f", deb, "Depends"}).out;
    // A trailing space ends the name: "libc6 " matches "libc6 (>= 2.36)" but not "libc6-dev".
    // Entries without it, such as "libglut", also accept a longer name.
    for (const char* package : {"libc6 ", "libstdc++6 ", "libqt5core5a ", "libqt5gui5 ", "libqt5widgets5 ",
                                "libqt5opengl5 ", "libgl1", "libglu1", "libglut", "libocct-data-exchange-7.6 ",
                                "libocct-modeling-data-7.6 ", "libassimp5 "})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;

    ProgramRun list = runTool({"dpkg-deb", "--contents", deb});
    ASSERT_EQ(list.status, 0) << list.err;
    std::set<std::string> packaged;
    for (const std::string& line : splitLines(list.out)) {
        size_t at = line.find(" ./");
        // Directory lines start with d and are skipped. For a file, the text after " ./" is its
        // path, as in usr/bin/ondrix.
        if (at != std::string::npos && line[0] != 'd')
            packaged.insert(line.substr(at + 3));
    }
    std::set<std::string> expected;
    for (const std::string& f : expectedInstalledFiles())
        expected.insert("usr/" + f);
    // Set equality also fails on surplus files, so anything newly packaged must join
    // expectedInstalledFiles.
    EXPECT_EQ(packaged, expected);
}
