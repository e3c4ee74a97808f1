/*
 * These tests drive the renderer's display commands through global state: they set group flags,
 * colours and the dirty mark, run command codes or call setGroupColour or flipAllNormals, then
 * compare the globals and the text printed on standard output. The fixture resets the group data
 * and sceneDirty before each test. The curvature kind, scale mode and line spacing are outside
 * that reset, so the test that changes them has to leave them as other tests expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "interrogation/ColourScale.h"
#include "objects/Object.h"
#include "render/DisplayCommands.h"
#include "render/Renderer.h"
#include "scene/Loader.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int Base = DefaultGroupFlags;  // ShowPatch | ShowPolyPatch | SmoothShading

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int countOf(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

class DisplayCommands : public testing::Test {
protected:
    // Two named groups besides group 0, one more entry beyond them that no command may touch.
    void SetUp() override { setGroups(2); }
    // Valid groups are 0 to count, and entry count + 1 is a guard that keeps its reset values.
    // With count 2, entries 0 to 3 are written and entry 3 is the guard, so the arrays need at
    // least count + 2 entries.
    static void setGroups(int count)
    {
        groupCount = count;
        selectedGroup = 0;
        for (int g = 0; g <= count + 1; ++g) {
            groupFlags[g] = Base;
            groupColour[g][0] = groupColour[g][1] = groupColour[g][2] = 0.5f;
        }
        sceneDirty = 0;
    }
    // Runs the codes and returns what they printed.
    static std::string run(const std::vector<int>& codes)
    {
        testing::internal::CaptureStdout();
        for (int code : codes)
            runDisplayCommand(code);
        // Pushes text still held in the stdio buffer into the capture before it ends.
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

// The whole flag word is compared, so a stray change to an unrelated bit fails as well. Leaving a
// mode does not bring the faces back: 207 twice ends with the map off but ShowPolyPatch still
// cleared, and only 203 sets it again. In the last case 207, 209 and 210 replace one another,
// leaving reflection lines, and only 207 prints a bound.
TEST_F(DisplayCommands, CommandSequences)
{
    struct Case {
        const char* what;
        int start;
        std::vector<int> codes;
        int expected;
        int boundLines;
    } cases[] = {
        {"patch", Base, {201}, Base & ~ShowPatch, 0},
        {"patch twice", Base, {201, 201}, Base, 0},
        {"mesh", Base, {202}, Base | ShowMesh, 0},
        {"poly patch", Base, {203}, Base & ~ShowPolyPatch, 0},
        {"poly mesh", Base, {204}, Base | ShowPolyMesh, 0},
        {"curvature hides the mesh faces", Base, {207}, (Base & ~ShowPolyPatch) | ShowCurva, 1},
        {"curvature twice", Base | ShowHighlight, {207, 207}, Base & ~ShowPolyPatch, 2},
        {"curvature ends reflection lines", Base | ShowRefline, {207}, (Base & ~ShowPolyPatch) | ShowCurva, 1},
        {"needles", Base, {208}, Base | ShowCurvaNeedle, 1},
        {"needles with the map", Base, {207, 208}, (Base & ~ShowPolyPatch) | ShowCurva | ShowCurvaNeedle, 2},
        {"highlight ends reflection lines", Base | ShowRefline, {209}, (Base & ~ShowPolyPatch) | ShowHighlight, 0},
        {"highlight twice", Base | ShowRefline, {209, 209}, Base & ~ShowPolyPatch, 0},
        {"highlight ends the map", Base | ShowCurva, {209}, (Base & ~ShowPolyPatch) | ShowHighlight, 0},
        {"reflection ends highlight", Base | ShowHighlight, {210}, (Base & ~ShowPolyPatch) | ShowRefline, 0},
        {"reflection ends the map", Base | ShowCurva, {210}, (Base & ~ShowPolyPatch) | ShowRefline, 0},
        {"faces back after a line mode", Base, {210, 203}, Base | ShowRefline, 0},
        {"mesh and needles survive the modes", Base | ShowMesh | ShowPolyMesh | ShowCurvaNeedle, {207, 209, 210},
         (Base & ~ShowPolyPatch) | ShowMesh | ShowPolyMesh | ShowCurvaNeedle | ShowRefline, 1},
    };
    // With 0 named groups only group 0 is live and the guard moves to entry 1, which catches a
    // loop that runs one group too far.
    for (int groups : {2, 0}) {
        for (const Case& c : cases) {
            setGroups(groups);
            // Only live groups get the start flags; the guard stays at Base.
            for (int g = 0; g <= groups; ++g)
                groupFlags[g] = c.start;
            std::string out = run(c.codes);
            for (int g = 0; g <= groups; ++g)
                EXPECT_EQ(groupFlags[g], c.expected) << c.what << ", group " << g << " of " << groups;
            EXPECT_EQ(groupFlags[groups + 1], Base) << c.what;
            // The mark is a flag, not a counter: it is 1 after two or three codes too, even when
            // they cancel out.
            EXPECT_EQ(sceneDirty, 1) << c.what;
            EXPECT_EQ(countOf(out, "Curvature bound"), c.boundLines) << c.what << ": " << out;
            // As many newlines as bound lines means that nothing else printed a line.
            EXPECT_EQ(countOf(out, "\n"), c.boundLines) << c.what << ": " << out;
        }
    }
}

TEST_F(DisplayCommands, SmoothAndUnknownCodesChangeNothing)
{
    // The codes around the interrogation entries' ranges too.
    for (int code : {512, 0, -1, 200, 205, 206, 211, 513, 219, 225, 229, 235, 239, 242, 249, 251}) {
        setGroups(2);
        std::string out = run({code});
        for (int g = 0; g <= 3; ++g)
            EXPECT_EQ(groupFlags[g], Base) << code;
        EXPECT_EQ(sceneDirty, 0) << code;
        EXPECT_EQ(out, "") << code;
        // This test does not set the kind or the scale, so it relies on earlier tests in the same
        // process leaving both at these values.
        EXPECT_EQ(curvatureKind, GaussCurvature) << code;
        EXPECT_EQ(scaleMode, AutomaticScale) << code;
    }
}

// Each kind and each scale is one command that reapplies the bound; the line
// spacing halves and doubles within its limits, so that no number of presses
// makes it 0 or infinite.
TEST_F(DisplayCommands, KindScaleAndStripeCommands)
{
    for (int k = 0; k < CurvatureKindCount; ++k) {
        const std::string out = run({CurvatureKindCommand + k});
        EXPECT_EQ(curvatureKind, k);
        EXPECT_EQ(countOf(out, "Curvature bound"), 1) << out;
        EXPECT_EQ(sceneDirty, 1);
        // Cleared so that the next kind has to set the mark itself.
        sceneDirty = 0;
    }
    // Counting down leaves mode 0 selected when the loop ends.
    for (int m = ScaleModeCount - 1; m >= 0; --m) {
        const std::string out = run({ScaleModeCommand + m});
        EXPECT_EQ(scaleMode, m);
        EXPECT_EQ(countOf(out, "Curvature bound"), 1) << out;
    }
    // The loop above ended on the last kind, so the kind is put back for tests that expect this
    // one.
    curvatureKind = GaussCurvature;
    lineSpacing = 1.0;
    EXPECT_EQ(run({FinerStripesCommand}), "Line spacing: 0.5 \n");
    EXPECT_EQ(run({CoarserStripesCommand, CoarserStripesCommand}), "Line spacing: 1 \nLine spacing: 2 \n");
    // Starting from 2, 40 halvings would reach about 1.8e-12 without a limit. The exact comparison
    // requires the spacing to land on the larger of the two lower limits.
    run(std::vector<int>(40, FinerStripesCommand));
    EXPECT_EQ(lineSpacing, std::max(MinLineSpacing, finestLineSpacing()));
    run(std::vector<int>(80, CoarserStripesCommand));
    EXPECT_EQ(lineSpacing, MaxLineSpacing);
    lineSpacing = 1.0;
}

TEST_F(DisplayCommands, ColourGoesToEveryGroup)
{
    setGroupColour(1.0f, 1.0f, 1.0f);
    for (int g = 0; g <= 2; ++g)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(groupColour[g][c], 1.0f) << g;
    // Entry 3 is the guard and keeps the 0.5 from the reset.
    EXPECT_EQ(groupColour[3][0], 0.5f);
    EXPECT_EQ(sceneDirty, 1);

    // Without named groups only group 0 exists.
    setGroups(0);
    // Three different values, so swapped channels would show.
    setGroupColour(0.25f, 0.5f, 0.75f);
    EXPECT_EQ(groupColour[0][0], 0.25f);
    EXPECT_EQ(groupColour[0][1], 0.5f);
    EXPECT_EQ(groupColour[0][2], 0.75f);
    EXPECT_EQ(groupColour[1][0], 0.5f);
    EXPECT_EQ(sceneDirty, 1);
}

TEST_F(DisplayCommands, FlipAllNormalsTwiceRestores)
{
    // Two triangles of a real scene, read by the loader.
    const std::string scene = "1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"
                              "group 0 second\n1 3 1\n0 0 1\n1 0 1\n0 1 1\n3 0 1 2\n";
    std::string path = writeFile(makeTempDir(), "scene.ox", scene);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    loadScene(f);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    // The loop below reads patches 1 to patchCount, so a failed load must stop the test here.
    ASSERT_EQ(patchCount, 2);
    // The global flag may already be set, so it is checked relative to this value, while the
    // objects' own flags are expected to go to 1 and then back to 0.
    const int before = normalsFlipped;
    for (int round = 1; round <= 2; ++round) {
        sceneDirty = 0;
        testing::internal::CaptureStdout();
        flipAllNormals();
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(countOf(out, "Curvature bound"), 1) << out;
        EXPECT_EQ(sceneDirty, 1);
        const int flipped = round == 1 ? !before : before;
        EXPECT_EQ(normalsFlipped, flipped);
        for (int i = 1; i <= patchCount; ++i)
            EXPECT_EQ(patches[i].object->normalFlipped, round == 1 ? 1 : 0) << i;
    }
}

}  // namespace
