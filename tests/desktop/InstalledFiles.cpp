/*
 * Builds the list of files an install should produce, and runs the install and other command line
 * tools for the tests. The list joins fixed paths with names worked out from the icon sizes and
 * the examples folder, so it follows that folder's content at run time.
 */
#include "tests/desktop/InstalledFiles.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Programs in bin/: each program that is installed joins with one line.
const char* const Programs[] = {
    "bin/ondrix",
    "bin/ondrix-snapshot",
    "bin/ondrix-convert",
};

const char* const DataFiles[] = {
    "share/ondrix/room.bmp",
    "share/applications/ondrix.desktop",
    "share/mime/packages/ondrix.xml",
    "share/icons/hicolor/scalable/apps/ondrix.svg",
    "share/icons/hicolor/scalable/mimetypes/application-x-ondrix-scene.svg",
};

// Each size yields an application and a file type PNG; a change here also changes the icon count
// that InstallLayoutTest.cpp expects.
const int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Extensions of the scene files the examples folder ships, in every format.
const char* const SceneExtensions[] = {".ox", ".step", ".stp", ".igs", ".iges", ".brep", ".obj", ".stl", ".ply"};

}  // namespace

std::vector<std::string> expectedInstalledFiles()
{
    std::vector<std::string> files(std::begin(Programs), std::end(Programs));
    files.insert(files.end(), std::begin(DataFiles), std::end(DataFiles));
    for (int size : IconSizes) {
        std::string folder = "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size);
        files.push_back(folder + "/apps/ondrix.png");
        files.push_back(folder + "/mimetypes/application-x-ondrix-scene.png");
    }
    for (const auto& entry : fs::directory_iterator(ONDRIX_EXAMPLES_DIR)) {
        // The extension keeps its dot and is compared case-sensitively: "a.ox" is listed, "a.OX"
        // is not.
        std::string extension = entry.path().extension().string();
        for (const char* e : SceneExtensions)
            if (extension == e && entry.is_regular_file())
                files.push_back("share/ondrix/examples/" + entry.path().filename().string());
    }
    return files;
}

ProgramRun runTool(const std::vector<std::string>& command, const std::vector<std::string>& env,
                   const std::string& cwd)
{
    // env looks up the first word of the command on PATH and exits with 127 if it is not found.
    return runProgram("/usr/bin/env", command, cwd, "", 120, env);
}

std::string installIntoTempPrefix()
{
    std::string prefix = makeTempDir() + "/prefix";
    ProgramRun run = runProgram(CMAKE_COMMAND, {"--install", ONDRIX_BUILD_DIR, "--prefix", prefix}, "", "", 120);
    // ASSERT macros need a void function, so the failure is recorded here and the empty result
    // tells the caller to stop.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return run.status == 0 ? prefix : "";
}
