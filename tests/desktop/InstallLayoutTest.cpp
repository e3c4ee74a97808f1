/*
 * Installs the build into temporary prefixes and checks the result three ways: the file tree
 * against the expected list, the icons by decoding them, and the program by running it. Each test
 * makes its own install and stops when the prefix comes back empty, so none depends on another's
 * files or order. The expected list drives the first two tests; the last one judges the program by
 * what it prints.
 */
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/desktop/InstalledFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

TEST(InstallLayout, ExactlyTheExpectedFilesUnderThePrefix)
{
    std::string prefix = installIntoTempPrefix();
    ASSERT_FALSE(prefix.empty());
    std::set<std::string> installed;
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
        if (!entry.is_directory())
            installed.insert(fs::relative(entry.path(), prefix).string());
    std::vector<std::string> expectedList = expectedInstalledFiles();
    std::set<std::string> expected(expectedList.begin(), expectedList.end());
    // Comparing in both directions names each missing and each surplus file separately.
    for (const std::string& f : expected)
        EXPECT_TRUE(installed.count(f)) << "missing: " << f;
    for (const std::string& f : installed)
        EXPECT_TRUE(expected.count(f)) << "not expected: " << f;

    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& f : expected)
        if (f.rfind("bin/", 0) == 0)
            EXPECT_EQ(access((prefix + "/" + f).c_str(), X_OK), 0) << f;
    for (const std::string& f : expected) {
        if (f.rfind("share/ondrix/examples/", 0) == 0)
            EXPECT_EQ(readFile(prefix + "/" + f),
                      readFile(std::string(ONDRIX_EXAMPLES_DIR) + "/" + fs::path(f).filename().string()))
                << f;
    }
}

// Every PNG icon is a picture of the size its folder names, not blank; every
// SVG icon is an SVG document.
TEST(InstallLayout, IconsArePicturesOfTheirSize)
{
    std::string prefix = installIntoTempPrefix();
    ASSERT_FALSE(prefix.empty());
    int checked = 0;
    for (const std::string& f : expectedInstalledFiles()) {
        if (f.rfind("share/icons/", 0) != 0)
            continue;
        SCOPED_TRACE(f);
        QString path = QString::fromStdString(prefix + "/" + f);
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0) {
            QImage image(path);
            ASSERT_FALSE(image.isNull());
            // The size is two folders up: in share/icons/hicolor/48x48/apps/ondrix.png that is
            // 48x48, and stoi stops at the x, giving 48.
            int size = std::stoi(fs::path(f).parent_path().parent_path().filename().string());
            EXPECT_EQ(image.width(), size);
            EXPECT_EQ(image.height(), size);
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) == 255;
            // Integer division: a 16 pixel icon needs more than 256 / 3 = 85 fully opaque pixels.
            EXPECT_GT(opaque, size * size / 3);
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&file);
            ASSERT_TRUE(xml.readNextStartElement());
            EXPECT_EQ(xml.name().toString(), "svg");
            EXPECT_EQ(xml.namespaceUri().toString(), "http://www.w3.org/2000/svg");
            // The parser reports only errors it has reached, so the rest of the document must be
            // read before hasError means anything.
            while (!xml.atEnd())
                xml.readNext();
            EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        }
        ++checked;
    }
    // Seven sizes with two PNGs each, plus two SVGs; this also fails if the prefix filter stops
    // matching.
    EXPECT_EQ(checked, 16);
}

// The installed program started as a desktop launcher starts it: by its bare
// name from PATH, in the home folder, on an installed example. The install tree
// is moved first: the program finds its data relative to itself, as the
// package (installed under another prefix than the build's) needs.
TEST(InstalledProgram, OpensAnExampleFromTheHomeFolderAndFindsTheTexture)
{
    std::string prefix = installIntoTempPrefix();
    ASSERT_FALSE(prefix.empty());
    std::string moved = prefix + "-moved";
    fs::rename(prefix, moved);
    std::string home = makeTempDir();
    const char* path = std::getenv("PATH");
    // The second "sh" becomes $0, which makes the scene path $1. The moved bin folder leads PATH,
    // so another installed copy cannot be picked first.
    ProgramRun run = runProgram("/bin/sh", {"-c", "exec ondrix \"$1\"", "sh", moved + "/share/ondrix/examples/quad_paraboloid.ox"},
                                home, "room.bmp", 60,
                                {"PATH=" + moved + "/bin:" + (path ? path : "/usr/bin:/bin"), "HOME=" + home,
                                 "XDG_CONFIG_HOME"});
    // The comma ends the number, so a count such as 12 does not match.
    EXPECT_NE(run.out.find("Load complete. Total number of patches: 1,"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("Texture file room.bmp loaded successfully. \n"), std::string::npos) << run.out << run.err;
}
