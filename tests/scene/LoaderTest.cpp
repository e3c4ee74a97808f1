#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>

#include "scene/Loader.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"

namespace {

// A polygon-mesh record: one triangle at height z.
std::string triangleRecord(double z = 0)
{
    std::ostringstream s;
    s << "1 3 1\n0 0 " << z << "\n1 0 " << z << "\n0 1 " << z << "\n3 0 1 2\n";
    return s.str();
}

// A mesh without vertices or faces is the shortest record that still counts as a patch, so tables
// fill cheaply.
std::string records(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "1 0 0\n";
    return text;
}

// Loads the scene text in this process, as the window's load driver does.
std::string loadText(const std::string& text)
{
    // No FatalCatcher is in place here, so the text must be one that the loader does not end on.
    std::string path = writeFile(makeTempDir(), "scene.ox", text);
    std::FILE* f = std::fopen(path.c_str(), "r");
    testing::internal::CaptureStdout();
    loadScene(f);
    std::fflush(stdout);
    std::fclose(f);
    return testing::internal::GetCapturedStdout();
}

// Groups are numbered from 1, since 0 belongs to patches ahead of any group line; -1 means the
// name is not in the table.
int groupIndex(const char* name)
{
    for (int g = 1; g <= groupCount; ++g)
        if (std::strcmp(groupNames[g], name) == 0)
            return g;
    return -1;
}

// The match has to cover the whole output, so the tail takes whatever follows the Done line,
// newlines included. The first capture is the patch count.
const std::regex loadLines(
    "reading patch\\.\\. \n"
    "Load complete\\. Total number of patches: ([0-9]+), time used: [0-9]+ milliseconds \n"
    "\nDone\\. time used: [0-9]+ milliseconds \n[\\s\\S]*");

TEST(LoaderProgram, EmptyFilePrintsTheThreeProgressLines)
{
    std::string dir = makeTempDir();
    writeFile(dir, "empty.ox", "");
    ProgramRun run = runOndrix({"empty.ox"}, dir, LoadDoneMarker);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.out, m, loadLines)) << run.out;
    EXPECT_EQ(m[1], "0");
    EXPECT_EQ(run.err.find("Unknown"), std::string::npos);
}

TEST(LoaderProgram, KindsOutsideTheTableEndTheProgram)
{
    struct Case {
        const char* text;
        // A word that is not a number is reported as kind 0. That includes GROUP in capitals, as
        // only "group" and "Group" open a group line.
        const char* err;
    } cases[] = {
        {"7 1 2 3\n", "Unknown patch_kind 7\n"},
        {"GROUP 1 wing\n", "Unknown patch_kind 0\n"},
        {"abc\n", "Unknown patch_kind 0\n"},
        {"2\n", "Unknown patch_kind 2\n"},
        {"11\n", "Unknown patch_kind 11\n"},
        {"1 0 0\n-4\n", "Unknown patch_kind -4\n"},  // after a good record
    };
    for (const auto& c : cases) {
        std::string dir = makeTempDir();
        writeFile(dir, "bad.ox", c.text);
        ProgramRun run = runOndrix({"bad.ox"}, dir);
        // Contained rather than last: a sanitizer build may write after the program's exit.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.text << run.err;
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_EQ(run.out, "reading patch.. \n") << c.text;
    }
}

TEST(LoaderProgram, FaceOfMoreThanFiftyCornersEndsTheProgram)
{
    // The size to increase to is one more than the face's, also for the largest
    // count an int holds (once printed as -2147483648).
    struct Case {
        const char* count;
        const char* out;
    } cases[] = {{"51", "reading patch.. \nPlease increase MAXSIDE [Polygon] to 52"},
                 {"2147483647", "reading patch.. \nPlease increase MAXSIDE [Polygon] to 2147483648"}};
    // The mesh has 51 vertices, so the indices 0 to 50 are valid and the corner count alone is at
    // fault. With 2147483647 only 51 indices follow, so the count must be refused before the
    // corners are read.
    for (const auto& c : cases) {
        std::ostringstream s;
        s << "1 51 1\n";
        for (int k = 0; k < 51; ++k)
            s << k << " 0 0\n";
        s << c.count;
        for (int k = 0; k < 51; ++k)
            s << " " << k;
        std::string dir = makeTempDir();
        writeFile(dir, "big.ox", s.str() + "\n");
        ProgramRun run = runOndrix({"big.ox"}, dir);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, 1);
    }
}

// A negative count rejects its own table only: the vertices of a mesh with a
// negative face count are still read (once they were read as the next records:
// "Unknown patch_kind 0"), and the faces of one with a negative vertex count.
TEST(LoaderProgram, NegativeMeshCountsKeepTheRecordsAfterThem)
{
    const char* const quad = "4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n";
    const std::string scenes[] = {std::string("1 3 -1\n0 0 0\n1 0 0\n0 1 0\n") + quad,
                                  std::string("1 -3 2\n3 0 1 2\n4 0 1 2 3\n") + quad};
    for (const std::string& scene : scenes) {
        std::string dir = makeTempDir();
        writeFile(dir, "negative.ox", scene);
        ProgramRun run = runOndrix({"negative.ox"}, dir, LoadDoneMarker);
        // The mesh with the negative count still takes a place in the table, so it and the quad
        // make 2. Were the faces of the second scene left unread, "3 0" would start a triangular
        // patch and the total would differ.
        EXPECT_NE(run.out.find("Load complete. Total number of patches: 2, "), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("Unknown patch_kind"), std::string::npos) << run.err;
        EXPECT_TRUE(run.stopped);
    }
}

// Files of a hundred bytes that declare huge counts or degrees with the body cut
// off once evaluated for minutes or ran out of memory before the window showed.
// A record that the rest of the file cannot hold ends the reading with a warning
// naming it; the patch before it is the scene, at once.
TEST(LoaderProgram, RecordsTheFileCannotHoldEndTheReading)
{
    struct Case {
        const char* record;
        const char* declared;
    } cases[] = {
        {"1 1000000000 1000000000 0 0 0", "4000000000"},
        {"5 300 300 0 0 0 1 0 0", "271803"},
        {"4 100000 0 0 0", "30000600003"},
        {"8 5000 5000 0 0 0 1", "100040004"},
        {"10 1 1 100000 100000 0 0 0 0 1 0 1 0 0 1 1 1", "30000600015"},
        {"3 1000000 0 0 0", "1500004500003"},
        {"9 1 100000 0 0 0 1 0 0 0 1 0", "15000450012"},
    };
    // The same records in a sparse file of 3 GB: its holes hold no numbers,
    // so they are refused as at once, without memory for what they declare.
    for (const bool sparse : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.record) + (sparse ? ", sparse" : ""));
            std::string dir = makeTempDir();
            std::string scene =
                std::string("4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n") + c.record + "\n4 1 0 0 0 0 1 0 1 0 0 1 1 1\n";
            ASSERT_LT(scene.size(), 120u);
            const std::string path = writeFile(dir, "tiny.ox", scene);
            if (sparse) {
                ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
                const int fd = open(path.c_str(), O_RDONLY);
                const off_t hole = lseek(fd, 0, SEEK_HOLE);
                close(fd);
                if (hole >= (3LL << 30))
                    GTEST_SKIP() << "this file system shows no holes";
            }
            ProgramRun run = runOndrix({"tiny.ox"}, dir, LoadDoneMarker);
            if (sparse)
                unlink(path.c_str());
            std::string warning = std::string("Warning: patch 2 declares ") + c.declared + " numbers, more than the ";
            EXPECT_NE(run.out.find(warning), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("Load complete. Total number of patches: 1, "), std::string::npos) << run.out;
            EXPECT_TRUE(run.stopped) << "status " << run.status;
        }
    }
}

// The patch table grows with the file: past its first size and far beyond.
TEST(LoaderProgram, PatchTableHoldsEveryRecord)
{
    for (int count : {6499, 6500, 30000}) {
        std::string dir = makeTempDir();
        writeFile(dir, "many.ox", records(count));
        ProgramRun run = runOndrix({"many.ox"}, dir, LoadDoneMarker);
        EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
        const std::string line = "Load complete. Total number of patches: " + std::to_string(count) + ", ";
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    }
}

TEST(LoaderProgram, SettingsFileBesideTheProgramFlipsNormals)
{
    struct Case {
        const char* settings;
        int boundLines;
    } cases[] = {
        {"FlipNormal\n", 1},
        {"FlipNormal FlipNormal", 2},
        {"flipnormal NoDisplayList\n", 0},
    };
    for (const auto& c : cases) {
        std::string programHome = makeTempDir();
        std::string program = programHome + "/ondrix";
        // The settings are looked up beside the link, so each case gets its own without touching
        // the folder of the real binary.
        ASSERT_EQ(symlink(ONDRIX_BINARY, program.c_str()), 0);
        writeFile(programHome, "Ondrix.ini", c.settings);
        std::string dir = makeTempDir();
        writeFile(dir, "scene.ox", triangleRecord());
        ProgramRun run = runProgram(program, {"scene.ox"}, dir, LoadDoneMarker);
        int lines = 0;
        for (size_t at = 0; (at = run.out.find("Curvature bound: [0.0000000000 .. 0.0000000000] \n", at)) !=
                            std::string::npos;
             ++at)
            ++lines;
        EXPECT_EQ(lines, c.boundLines) << c.settings << run.out;
        // Without a bound line find gives npos, the largest value, and the comparison would fail,
        // so the order is checked only where lines are expected.
        if (c.boundLines > 0)
            EXPECT_LT(run.out.find("Curvature bound"), run.out.find("\nDone.")) << c.settings;
    }
}

TEST(Loader, NoDisplayListInTheSettingsTurnsTheListOff)
{
    std::string home = makeTempDir() + "/";
    writeFile(home, "Ondrix.ini", "NoDisplayList");
    // The directory must end in a slash. It is emptied again below so that later loads do not pick
    // up this settings file.
    std::strcpy(programDir, home.c_str());
    useDisplayList = 1;
    loadText(triangleRecord());
    EXPECT_EQ(useDisplayList, 0);
    programDir[0] = '\0';
}

TEST(Loader, GroupLinesNameGroupsAndLevels)
{
    substLevel = 0;
    std::string out = loadText(triangleRecord() +
                               "group 3 wing #2\n" + triangleRecord() + triangleRecord() +
                               "Group 0 fin\n" + triangleRecord() +
                               "group 1 hull   #  7 trailing words\n" +
                               "group 2 keel comment #4\n" + triangleRecord() +
                               "group 9 wing #6\n" + triangleRecord());
    ASSERT_EQ(patchCount, 6);
    int wing = groupIndex("wing"), fin = groupIndex("fin"), hull = groupIndex("hull"), keel = groupIndex("keel");
    // Groups are told apart by name, not by the number in the line: wing comes with 3 and 9 yet
    // stays one group, and hull counts without holding a patch. Since names outlast a load, the
    // total of 4 and wing at 1 need a store without groups at the start.
    EXPECT_EQ(groupCount, 4);
    EXPECT_EQ(wing, 1);
    EXPECT_EQ(patches[1].group, 0);
    EXPECT_EQ(patches[2].group, wing);
    EXPECT_EQ(patches[3].group, wing);
    EXPECT_EQ(patches[4].group, fin);
    EXPECT_EQ(patches[5].group, keel);
    EXPECT_EQ(patches[6].group, wing);
    EXPECT_EQ(groupLevel[wing], 6);  // the second line of the same name wins
    EXPECT_EQ(groupLevel[hull], 7);
    EXPECT_EQ(groupLevel[fin], 5);   // default for up to 20 patches
    EXPECT_EQ(groupLevel[keel], 5);  // the rest of the line does not start with '#'
    EXPECT_EQ(groupLevel[0], 5);
    EXPECT_EQ(sceneBox.zMax, 0.0f);
}

TEST(Loader, SubstLevelWinsOverEveryGroupLevel)
{
    substLevel = 3;
    loadText("group 3 wing #2\n" + triangleRecord());
    EXPECT_EQ(groupLevel[groupIndex("wing")], 3);
    EXPECT_EQ(groupLevel[0], 3);
    substLevel = 0;
}

TEST(Loader, DefaultLevelsFollowThePatchCount)
{
    substLevel = 0;
    struct Case {
        // The pairs 20/21 and 50/51 sit on both sides of each step.
        int patches, level;
    } cases[] = {{1, 5}, {20, 5}, {21, 4}, {50, 4}, {51, 3}, {300, 3}};
    for (const auto& c : cases) {
        loadText(records(c.patches));
        EXPECT_EQ(patchCount, c.patches);
        EXPECT_EQ(groupLevel[0], c.level) << c.patches;
    }
}

TEST(Loader, LevelsThatWouldOverflowTheSampleCountsAreCapped)
{
    substLevel = 40;
    std::string out = loadText(triangleRecord());
    // A quad patch has (2^L + 1)^2 samples: at level 15 that is 32769^2 = 1073807361, which an int
    // holds, while 65537^2 = 4295098369 at level 16 does not fit. The level in a group line meets
    // the same cap below.
    EXPECT_NE(out.find("Warning: subdivision level 40 reduced to 15 \n"), std::string::npos) << out;
    EXPECT_EQ(groupLevel[0], MaxSubdivisionLevel);
    substLevel = 0;
    out = loadText("group 1 deep #1000000000\n" + triangleRecord());
    EXPECT_EQ(groupLevel[groupIndex("deep")], MaxSubdivisionLevel);
}

TEST(Loader, BrokenGroupLinesEndTheReadingSilently)
{
    struct Case {
        std::string text;
        int patches;
        // An empty warning means that the output must hold no warning at all. Patches before the
        // broken line stay, those after it are lost; a name of 255 characters is the longest
        // accepted.
        std::string warning;
    } cases[] = {
        {triangleRecord() + "group x wing\n" + triangleRecord(), 1, ""},
        {triangleRecord() + "group 4", 1, ""},
        {triangleRecord() + "group 4 " + std::string(256, 'n') + "\n" + triangleRecord(), 1,
         "Warning: group name longer than 255 characters, reading stops \n"},
        {"group 4 " + std::string(255, 'm') + " #1\n" + triangleRecord(), 1, ""},
        {"group 1 only\nGroup 2 lines\n", 0, ""},
    };
    for (const auto& c : cases) {
        std::string out = loadText(c.text);
        EXPECT_EQ(patchCount, c.patches) << c.text.substr(0, 40);
        if (!c.warning.empty())
            EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    }
    // The long name was read one load before the last and is still found, and "lines" is entered
    // although no patch follows it.
    EXPECT_GT(groupIndex(std::string(255, 'm').c_str()), 0);
    EXPECT_GT(groupIndex("lines"), 0);
}

TEST(Loader, GroupTablesGrowWithTheNames)
{
    std::string text;
    for (int g = 0; g < 9000; ++g)
        text += "group 0 g" + std::to_string(g) + " #2\n" + records(1);
    std::string out = loadText(text);
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out.substr(0, 400);
    EXPECT_EQ(groupCount, 9000);
    EXPECT_EQ(patchCount, 9000);
    EXPECT_EQ(patches[9000].group, 9000);
    EXPECT_STREQ(groupNames[8999], "g8998");
    EXPECT_EQ(groupLevel[9000], 2);
    // Every group gets the display defaults, the grown ones too.
    resetGroupDisplayState();
    EXPECT_EQ(groupFlags[9000], DefaultGroupFlags);
    EXPECT_EQ(groupMaterial[9000], 9000);
    // A known name still finds its group.
    loadText("group 0 g17\n" + records(2));
    EXPECT_EQ(patches[1].group, groupIndex("g17"));
    EXPECT_EQ(groupCount, 9000);
    // A fresh store, as every fuzz input gets, takes new names again.
    resetSceneStore();
    loadText("group 0 fresh\n" + records(1));
    EXPECT_EQ(groupCount, 1);
    EXPECT_EQ(patches[1].group, 1);
    EXPECT_STREQ(groupNames[1], "fresh");
    EXPECT_EQ(groupNames[2][0], '\0');
}

TEST(Loader, ReloadingDoesNotKeepTheOldObjects)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    loadText(text);
    // Measured with one scene loaded, so a reload that frees the old scene ends near the same
    // figure. Five scenes kept would add about 5 x 192000 = 960000 bytes, far above the 20000
    // allowed for small changes.
    size_t first = mallinfo2().uordblks;
    for (int i = 0; i < 5; ++i)
        loadText(text);
    size_t after = mallinfo2().uordblks;
    // One scene's meshes hold ~200 * 3 * 320 bytes of incidence arrays alone.
    EXPECT_LT(after, first + 20000) << first << " -> " << after;
}

}  // namespace

// A word of megabytes (a damaged file, a file of one byte repeated) keeps its
// first 4097 bytes: memory does not follow it, and the next word is read as
// always; as a group name it stops the reading with the usual warning.
TEST(LoaderWords, AnEndlessWordKeepsItsFirstBytesOnly)
{
    std::FILE* f = openText("  " + std::string(8 << 20, 'a') + " next");
    std::string word;
    ASSERT_TRUE(readWord(f, word));
    EXPECT_EQ(word, std::string(4097, 'a'));
    ASSERT_TRUE(readWord(f, word));
    EXPECT_EQ(word, "next");
    EXPECT_FALSE(readWord(f, word));
    std::fclose(f);
    const std::string out = loadSceneText("group 1 " + std::string(1 << 20, 'g') + "\n3 1\n0 0 0\n1 0 0\n0 1 0\n", 0);
    EXPECT_NE(out.find("Warning: group name longer than"), std::string::npos) << out.substr(0, 200);
}
