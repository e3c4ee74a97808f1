/*
 * Splits one scene text into words, joins them again cut short or with one word changed, writes
 * the result to a file and loads it in this process. Nothing loaded or printed is compared: the
 * test passes when all 1501 loads return or throw FatalStatus.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "scene/Loader.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"

// Damaged scene files must end in a message, a warning or a shorter scene,
// never in a crash: every cut and every replaced word of a scene that holds
// each kind of record is loaded in turn.
namespace {

const char* const AllKinds =
    "group 1 meshes #1\n"
    "1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n4 0 1 2 3\n"
    "group 2 triangles\n"
    "3 2\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n1 1 1\n0 2 0\n"
    "9 1 1\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n0 0 1\n0 0 1\n"
    "Group 3 quads #2\n"
    "4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n"
    "5 1 2\n0 0 0\n0 1 0\n0 2 0\n1 0 0\n1 1 1\n1 2 0\n"
    "8 1 1\n0 0 0 1\n0 2 0 2\n1 0 0 1\n2 2 2 2\n"
    "10 1 1 0 0\n0 0 0\n0 1 0\n1 0 0\n1 1 0\n0 0 1\n";

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    std::string w;
    while (s >> w)
        out.push_back(w);
    return out;
}

// A group line runs to the end of its line, so a newline follows the last word of each and a space
// the other words. Replacing #1 thus pulls the numbers after it into the group line.
std::string join(const std::vector<std::string>& w, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count && i < w.size(); ++i)
        text += w[i] + (w[i] == "#1" || w[i] == "#2" || w[i] == "triangles" ? "\n" : " ");
    return text;
}

void loadQuietly(const std::string& dir, const std::string& text)
{
    std::string path = writeFile(dir, "damaged.ox", text);
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    try {
        loadScene(f);
    } catch (const FatalStatus&) {
    }
    std::fclose(f);
}

TEST(LoaderRobustness, EveryCutAndEveryReplacedWordLoadsOrEndsCleanly)
{
    // While the catcher lives, a fatal end throws FatalStatus instead of ending the test program,
    // so the loops go on.
    FatalCatcher catcher;
    substLevel = 2;
    std::string dir = makeTempDir();
    std::vector<std::string> w = words(AllKinds);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The 150 words give 151 cuts, from the empty file to the undamaged scene.
    for (size_t cut = 0; cut <= w.size(); ++cut)
        loadQuietly(dir, join(w, cut));
    const char* replacements[] = {"-1", "0", "41", "60", "abc", "1e308", "nan", "-2147483648", "2147483647"};
    for (size_t i = 0; i < w.size(); ++i) {
        for (const char* r : replacements) {
            std::vector<std::string> damaged = w;
            damaged[i] = r;
            loadQuietly(dir, join(damaged, damaged.size()));
        }
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    substLevel = 0;
    SUCCEED();
}

}  // namespace
