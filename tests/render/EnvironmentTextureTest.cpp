#include <GL/gl.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OXGLWidget.h"
#include "render/EnvironmentTexture.h"
#include "render/Renderer.h"
#include "scene/RunOptions.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {
void put(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A BMP file: the 54-byte header with these fields, then `pixelBytes` bytes
// counting up from 1 (so every byte of the block is told apart).
std::string bmp(int32_t width, int32_t height, int planes, int bits, size_t pixelBytes)
{
    std::string out = "BM";
    put(out, uint32_t(54 + pixelBytes), 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, uint32_t(width), 4);
    put(out, uint32_t(height), 4);
    put(out, uint32_t(planes), 2);
    put(out, uint32_t(bits), 2);
    out.append(24, '\0');
    for (size_t i = 0; i < pixelBytes; ++i)
        out.push_back(char((i + 1) & 0xFF));
    return out;
}

// A window gives the GL context the texture goes into; no scene is loaded, so
// nothing has tried "room.bmp" yet.
struct TextureContext {
    WindowFixture w;
    TextureContext()
    {
        w.openWithArgs({});
        w.view()->makeCurrent();
    }
    // Result and standard output of one loadBmpTexture call.
    std::pair<int, std::string> load(const char* name)
    {
        testing::internal::CaptureStdout();
        int result = loadBmpTexture(name);
        std::fflush(stdout);
        return {result, testing::internal::GetCapturedStdout()};
    }
};
}  // namespace

// Bottom row first, blue-green-red per pixel: the texture starts with the red
// byte of the bottom-left pixel, and every pixel has its first and third byte swapped.
TEST(EnvironmentTexture, Loads4By4TwentyFourBitImage)
{
    TextureContext t;
    writeFile(t.w.dir, "room.bmp", bmp(4, 4, 1, 24, 48));
    auto [result, out] = t.load("room.bmp");
    EXPECT_EQ(out, "Texture file room.bmp loaded successfully. \n");
    EXPECT_EQ(result, 0);  // the first attempt uses name 0
    EXPECT_EQ(textureCounter, 0);
    unsigned char texels[48];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(texels[3 * p], 3 * p + 3) << p;
        EXPECT_EQ(texels[3 * p + 1], 3 * p + 2) << p;
        EXPECT_EQ(texels[3 * p + 2], 3 * p + 1) << p;
    }
    GLint minFilter = 0, wrapS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(wrapS, GL_REPEAT);
    GLint level2Width = 0;  // the mipmap chain is there: 4, 2, 1
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &level2Width);
    EXPECT_EQ(level2Width, 1);
}

TEST(EnvironmentTexture, RejectedFilesGiveTheirMessages)
{
    struct Case {
        const char* label;
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"32 bits", bmp(4, 4, 1, 32, 64), "bad.bmp 24 bits color bmp!: 32\n"},
        {"two planes", bmp(4, 4, 2, 24, 48), "Planes from bad.bmp is not 1: 2\n"},
        {"truncated pixels", bmp(4, 4, 1, 24, 47), "Error reading pixel data from bad.bmp.\n"},
        {"header only", bmp(4, 4, 1, 24, 0), "Error reading pixel data from bad.bmp.\n"},
        // Sizes that must never reach an allocation of a wrapped size.
        {"negative width", bmp(-4, 4, 1, 24, 48), "Error allocating memory for texture mapping!\n"},
        {"negative height", bmp(4, -4, 1, 24, 48), "Error allocating memory for texture mapping!\n"},
        {"both negative", bmp(-4, -4, 1, 24, 48), "Error allocating memory for texture mapping!\n"},
        {"zero width", bmp(0, 4, 1, 24, 48), "Error reading pixel data from bad.bmp.\n"},
        {"zero height", bmp(4, 0, 1, 24, 48), "Error reading pixel data from bad.bmp.\n"},
        {"product wraps to 0 in 32 bits", bmp(65536, 65536, 1, 24, 48),
         "Error allocating memory for texture mapping!\n"},
        {"beyond a positive int", bmp(INT_MAX, 1, 1, 24, 48), "Error allocating memory for texture mapping!\n"},
        {"just beyond a positive int", bmp(0x2AAAAAAB, 1, 1, 24, 48),
         "Error allocating memory for texture mapping!\n"},
        // Products beyond 64 signed bits, which once wrapped to a tiny buffer.
        {"product beyond 64 bits", bmp(INT_MAX, INT_MAX, 1, 24, 8), "Error allocating memory for texture mapping!\n"},
        {"padded rows beyond 64 bits", bmp(INT_MAX, 0x60000000, 1, 24, 8),
         "Error allocating memory for texture mapping!\n"},
        // A block larger than the rest of the file fails at the read.
        {"block beyond the file", bmp(10000, 10000, 1, 24, 48), "Error reading pixel data from bad.bmp.\n"},
    };
    TextureContext t;
    int expectedName = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(t.w.dir, "bad.bmp", c.file);
        auto [result, out] = t.load("bad.bmp");
        EXPECT_EQ(out, c.message);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(textureCounter, ++expectedName);
    }
}

TEST(EnvironmentTexture, MissingFileIsLookedUpInTheProgramDirectory)
{
    TextureContext t;
    auto [missing, out] = t.load("room.bmp");
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(out, "the texture file: room.bmp is not found!\n");

    std::string programHome = makeTempDir();
    writeFile(programHome, "room.bmp", bmp(4, 4, 1, 24, 48));
    std::snprintf(programDir, sizeof programDir, "%s/", programHome.c_str());
    auto [found, message] = t.load("room.bmp");
    EXPECT_EQ(found, 1);
    EXPECT_EQ(message, "Texture file room.bmp loaded successfully. \n");
}

// Rows of 3 x 2 = 6 bytes: OpenGL reads rows padded to 8, so the picture is
// sheared, but what it reads past the file's 12-byte block is the zeroed tail of
// the buffer, never memory beyond it.
TEST(EnvironmentTexture, UnpaddedRowsAreReadWithinTheBuffer)
{
    TextureContext t;
    writeFile(t.w.dir, "odd.bmp", bmp(2, 2, 1, 24, 12));
    auto [result, out] = t.load("odd.bmp");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Texture file odd.bmp loaded successfully. \n");
    unsigned char texels[12];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    // Swapped block: 3 2 1 6 5 4 9 8 7 12 11 10, then the zero padding.
    const unsigned char expected[12] = {3, 2, 1, 6, 5, 4, 7, 12, 11, 10, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(texels[i], expected[i]) << i;
}

// Through the post-load reset: a missing file is tried at every load, a rejected
// one (result 0) only once.
TEST(EnvironmentTexture, TriedAtEveryLoadUntilAFileIsFound)
{
    WindowFixture w;
    const std::string scene = "1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    writeFile(w.dir, "a.ox", scene);
    testing::internal::CaptureStdout();
    w.openWithArgs({"a.ox"});
    w.load(w.dir + "/a.ox");
    writeFile(w.dir, "room.bmp", bmp(4, 4, 1, 32, 64));
    w.load(w.dir + "/a.ox");
    w.load(w.dir + "/a.ox");
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    auto count = [&](const std::string& line) {
        size_t n = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("the texture file: room.bmp is not found!\n"), 2u);
    EXPECT_EQ(count("room.bmp 24 bits color bmp!: 32\n"), 1u);
    EXPECT_EQ(textureCounter, 2);
    EXPECT_EQ(environmentTextureLoaded, 1);
}

// The program ships its own image beside itself.
TEST(EnvironmentTexture, ProgramFindsItsOwnRoomImage)
{
    std::string dir = makeTempDir();
    writeFile(dir, "a.ox", "1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    ProgramRun run = runOndrix({"a.ox"}, dir, "Texture file");
    EXPECT_NE(run.out.find(LoadDoneMarker), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("\nTexture file room.bmp loaded successfully. \n"), std::string::npos) << run.out;
}

// Hostile images whose sizes overflow 64-bit products once made the program
// write its pixel block past a tiny buffer and abort in free() or crash; now it
// says why the image is refused and goes on.
TEST(EnvironmentTexture, ProgramRefusesHostileSizesAndGoesOn)
{
    const std::string files[] = {bmp(INT_MAX, INT_MAX, 1, 24, 40), bmp(INT_MAX, 0x60000000, 1, 24, 200)};
    for (const std::string& file : files) {
        std::string dir = makeTempDir();
        writeFile(dir, "room.bmp", file);
        writeFile(dir, "a.ox", "1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
        ProgramRun run = runOndrix({"a.ox"}, dir, "Error ", 60, {}, 1.0);
        EXPECT_NE(run.out.find("\nError allocating memory for texture mapping!\n"), std::string::npos) << run.out;
        EXPECT_TRUE(run.stopped) << "status " << run.status << "\n" << run.err;  // still running
    }
}

// The start-up load runs before the window is shown, with the view's context made
// current for it: the texture is still there once the window is up.
TEST(EnvironmentTexture, StartUpTextureSurvivesShowingTheWindow)
{
    WindowFixture w;
    writeFile(w.dir, "room.bmp", bmp(4, 4, 1, 24, 48));
    w.openScene("1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    ASSERT_EQ(environmentTextureLoaded, 1);
    w.grab();
    w.view()->makeCurrent();
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4);
}
