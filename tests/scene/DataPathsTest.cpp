#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/DataPaths.h"
#include "scene/RunOptions.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// Runs the test body in `dir` as working directory and returns to the old one.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir)
    {
        EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() { EXPECT_EQ(chdir(previous), 0); }

private:
    char previous[PATH_MAX];
};

// Sets or removes (nullptr) an environment variable for the life of the object.
class EnvValue {
public:
    EnvValue(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        hadOld = old != nullptr;
        if (old)
            oldValue = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvValue()
    {
        if (hadOld)
            setenv(name, oldValue.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    bool hadOld = false;
    std::string oldValue;
};

void makeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// A unit square of two triangles: the smallest scene with a box to view.
const char* const SquareScene = "1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";

}  // namespace

TEST(SceneSideFileLookup, WorkingDirectoryFirstThenTheScenesFolder)
{
    struct Case {
        const char* what;
        bool inWorkingDir;      // the working directory has the file
        bool folderInWorkingDir;  // ... or a folder of that name
        bool inSceneFolder;     // the scene's folder has it
        const char* scene;      // scene path; "@" stands for the scene folder
        const char* expected;   // "@" likewise
    };
    const Case cases[] = {
        {"only in the working directory", true, false, false, "@/s.ox", "ViewSize.in"},
        {"only beside the scene", false, false, true, "@/s.ox", "@/ViewSize.in"},
        {"in both: the working directory wins", true, false, true, "@/s.ox", "ViewSize.in"},
        {"in neither: the bare name", false, false, false, "@/s.ox", "ViewSize.in"},
        {"a folder of that name is no file", false, true, true, "@/s.ox", "@/ViewSize.in"},
        {"scene path relative to the working directory", false, false, false, "sub/s.ox", "sub/ViewSize.in"},
        {"scene without a folder", false, false, false, "s.ox", "ViewSize.in"},
        {"no scene", false, false, false, "", "ViewSize.in"},
    };
    auto expand = [](const std::string& s, const std::string& folder) {
        return s.empty() || s[0] != '@' ? s : folder + s.substr(1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string cwd = makeTempDir();
        std::string sceneFolder = makeTempDir();
        makeDir(cwd + "/sub");
        writeFile(cwd + "/sub", "ViewSize.in", "4");
        if (c.inWorkingDir)
            writeFile(cwd, "ViewSize.in", "1");
        if (c.folderInWorkingDir)
            makeDir(cwd + "/ViewSize.in");
        if (c.inSceneFolder)
            writeFile(sceneFolder, "ViewSize.in", "2");
        InDirectory in(cwd);
        setScenePath(expand(c.scene, sceneFolder).c_str());
        EXPECT_EQ(sceneSideFile("ViewSize.in"), expand(c.expected, sceneFolder));
    }
    setScenePath("");
}

TEST(SettingsFileLookup, ProgramFolderFirstThenTheUsersConfigurationFolder)
{
    struct Case {
        const char* what;
        const char* programDir;     // "@" a folder of its own, "" empty (the working directory)
        bool inProgramDir;          // programDir holds Ondrix.ini
        const char* xdgConfigHome;  // "@" an absolute folder; nullptr unset; else the value itself
        bool inXdgConfig;           // $XDG_CONFIG_HOME/ondrix/Ondrix.ini exists (for "@")
        bool inHomeConfig;          // $HOME/.config/ondrix/Ondrix.ini exists
        bool homeSet;
        const char* expected;  // "P" programDir's file, "X" the XDG one, "H" the home one
    };
    const Case cases[] = {
        {"in the program's folder: wins", "@", true, "@", true, true, true, "P"},
        {"XDG_CONFIG_HOME", "@", false, "@", true, true, true, "X"},
        {"XDG_CONFIG_HOME unset: ~/.config", "@", false, nullptr, true, true, true, "H"},
        {"XDG_CONFIG_HOME empty: ~/.config", "@", false, "", true, true, true, "H"},
        {"XDG_CONFIG_HOME relative: ignored", "@", false, "relative", true, true, true, "H"},
        {"XDG_CONFIG_HOME without the file: no look in ~/.config", "@", false, "@", false, true, true, "P"},
        {"nowhere: the program's folder, as before", "@", false, nullptr, false, false, true, "P"},
        {"no XDG_CONFIG_HOME and no HOME", "@", false, nullptr, false, false, false, "P"},
        {"empty programDir: the working directory first", "", true, "@", true, true, true, "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string cwd = makeTempDir(), xdg = makeTempDir(), home = makeTempDir();
        std::string program = std::string(c.programDir) == "@" ? makeTempDir() + "/" : "";
        if (c.inXdgConfig) {
            makeDir(xdg + "/ondrix");
            writeFile(xdg + "/ondrix", "Ondrix.ini", "NoDisplayList");
        }
        if (c.inHomeConfig) {
            makeDir(home + "/.config");
            makeDir(home + "/.config/ondrix");
            writeFile(home + "/.config/ondrix", "Ondrix.ini", "NoDisplayList");
        }
        if (c.inProgramDir)
            writeFile(program.empty() ? cwd : program, "Ondrix.ini", "NoDisplayList");
        snprintf(programDir, sizeof programDir, "%s", program.c_str());
        std::string xdgValue = !c.xdgConfigHome ? "" : std::string(c.xdgConfigHome) == "@" ? xdg : c.xdgConfigHome;
        EnvValue xdgEnv("XDG_CONFIG_HOME", c.xdgConfigHome ? xdgValue.c_str() : nullptr);
        EnvValue homeEnv("HOME", c.homeSet ? home.c_str() : nullptr);
        InDirectory in(cwd);
        const std::string expected = std::string(c.expected) == "P"   ? program + "Ondrix.ini"
                                     : std::string(c.expected) == "X" ? xdg + "/ondrix/Ondrix.ini"
                                                                      : home + "/.config/ondrix/Ondrix.ini";
        EXPECT_EQ(settingsFile(), expected);
    }
    programDir[0] = '\0';
}

// The program started as a launcher starts it: in a working directory (the home
// folder) that holds no side files, with the scene and its side files elsewhere.
TEST(SideFilesOnceInstalled, ReadFromBesideTheSceneAndTheConfigurationFolder)
{
    std::string home = makeTempDir(), scenes = makeTempDir(), config = makeTempDir();
    std::string scene = writeFile(scenes, "square.ox", SquareScene);
    writeFile(scenes, "ViewSize.in", "7");
    writeFile(scenes, "IN.crvBounds", "min: -0.5 max: 2");
    writeFile(scenes, "IN.Clipping", "1\n0 0 1 0 0.1\n");
    makeDir(config + "/ondrix");
    writeFile(config + "/ondrix", "Ondrix.ini", "FlipNormal\n");

    ProgramRun run = runOndrix({scene}, home, LoadDoneMarker, 60, {"XDG_CONFIG_HOME=" + config});
    EXPECT_NE(run.out.find("done reading clipping planes. (1)\n"), std::string::npos) << run.out;
    // The flip of the settings file prints the bound, which is the manual one.
    EXPECT_NE(run.out.find("Curvature bound: [-0.5000000000 .. 2.0000000000] \n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Manual Viewing Size: 7.000000\n"), std::string::npos) << run.out;
}

TEST(SideFilesOnceInstalled, SpecifiedPlacesStillComeFirst)
{
    std::string cwd = makeTempDir(), scenes = makeTempDir(), config = makeTempDir(), program = makeTempDir();
    std::string scene = writeFile(scenes, "square.ox", SquareScene);
    writeFile(cwd, "ViewSize.in", "3");
    writeFile(scenes, "ViewSize.in", "7");
    writeFile(cwd, "IN.Clipping", "2\n0 0 1 0 0.1\n1 0 0 0 0.1\n");
    writeFile(scenes, "IN.Clipping", "1\n0 0 1 0 0.1\n");
    // One flip beside the program; two (which cancel) in the configuration folder.
    std::string copy = program + "/ondrix";
    ASSERT_EQ(std::system(("cp '" ONDRIX_BINARY "' '" + copy + "'").c_str()), 0);
    writeFile(program, "Ondrix.ini", "FlipNormal");
    makeDir(config + "/ondrix");
    writeFile(config + "/ondrix", "Ondrix.ini", "FlipNormal FlipNormal");

    ProgramRun run = runProgram(copy, {scene}, cwd, LoadDoneMarker, 60, {"XDG_CONFIG_HOME=" + config});
    EXPECT_NE(run.out.find("done reading clipping planes. (2)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Manual Viewing Size: 3.000000\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Manual Viewing Size: 7"), std::string::npos) << run.out;
    size_t first = run.out.find("Curvature bound:");
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Curvature bound:", first + 1), std::string::npos) << run.out;
}

// "ViewSize.in" follows each scene opened in the window, not only the first.
TEST(SideFilesOnceInstalled, ViewSizeFollowsEachOpenedScene)
{
    WindowFixture w;
    std::string five = makeTempDir(), nine = makeTempDir(), none = makeTempDir();
    writeFile(five, "ViewSize.in", "5");
    writeFile(nine, "ViewSize.in", "9");
    w.openWithArgs({writeFile(five, "a.ox", SquareScene)});
    EXPECT_FLOAT_EQ(viewSize, 5);
    w.load(writeFile(nine, "b.ox", SquareScene));
    EXPECT_FLOAT_EQ(viewSize, 9);
    w.load(writeFile(none, "c.ox", SquareScene));
    EXPECT_FLOAT_EQ(viewSize, 1);  // the square's own extent
}
