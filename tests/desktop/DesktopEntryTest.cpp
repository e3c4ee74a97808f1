#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/desktop/InstalledFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The value of `key` in the desktop entry's main group.
std::string entryValue(const std::string& entry, const std::string& key)
{
    for (const std::string& line : splitLines(entry))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

std::set<std::string> split(const std::string& list, char separator)
{
    std::set<std::string> items;
    std::stringstream s(list);
    std::string item;
    while (std::getline(s, item, separator))
        if (!item.empty())
            items.insert(item);
    return items;
}

// The freedesktop.org types of shared-mime-info, the package that ours builds on.
const char* const BaseTypes = "/usr/share/mime/packages/freedesktop.org.xml";

// The types the installed entry names are looked up by the desktop's own
// tools in a data folder of the test's own: what the install added and the
// base types of shared-mime-info, nothing else that the machine has
// installed. Built once per test.
struct DesktopData {
    std::string prefix = installIntoTempPrefix();
    std::string data = makeTempDir();      // the only XDG_DATA_DIRS entry
    std::string userData = makeTempDir();  // empty XDG_DATA_HOME and XDG_CONFIG_HOME
    // The installed program is on PATH: the desktop hides an entry whose TryExec it cannot find.
    std::vector<std::string> env() const
    {
        const char* path = std::getenv("PATH");
        return {"XDG_DATA_DIRS=" + data, "XDG_DATA_HOME=" + userData, "XDG_CONFIG_HOME=" + userData,
                "PATH=" + prefix + "/bin:" + (path ? path : "/usr/bin:/bin")};
    }
    std::string entry() const { return readFile(prefix + "/share/applications/ondrix.desktop"); }
    // update-mime-database on the data folder, as the package's trigger does,
    // with `others` (file name, text) as packages of other programs beside ours.
    void registerTypes(const std::map<std::string, std::string>& others = {}) const
    {
        fs::create_directories(data + "/mime/packages");
        fs::copy_file(prefix + "/share/mime/packages/ondrix.xml", data + "/mime/packages/ondrix.xml");
        fs::copy_file(BaseTypes, data + "/mime/packages/freedesktop.org.xml");
        for (const auto& [name, text] : others)
            writeFile(data + "/mime/packages", name, text);
        ProgramRun run = runTool({"update-mime-database", data + "/mime"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    void registerEntry() const
    {
        fs::create_directories(data + "/applications");
        fs::copy_file(prefix + "/share/applications/ondrix.desktop", data + "/applications/ondrix.desktop");
        ProgramRun run = runTool({"update-desktop-database", data + "/applications"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
};

}  // namespace

TEST(DesktopEntry, ValidatesAndNamesTheInstalledIconAndProgram)
{
    DesktopData d;
    ASSERT_FALSE(d.prefix.empty());
    std::string path = d.prefix + "/share/applications/ondrix.desktop";
    ProgramRun run = runTool({"desktop-file-validate", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");  // not even a hint

    std::string entry = d.entry();
    EXPECT_EQ(entryValue(entry, "Exec"), "ondrix %f");
    EXPECT_TRUE(fs::exists(d.prefix + "/bin/" + entryValue(entry, "TryExec")));
    const std::string icon = entryValue(entry, "Icon");
    EXPECT_TRUE(fs::exists(d.prefix + "/share/icons/hicolor/scalable/apps/" + icon + ".svg")) << icon;
    EXPECT_TRUE(fs::exists(d.prefix + "/share/icons/hicolor/48x48/apps/" + icon + ".png")) << icon;
}

// Files of every format the program opens get, from the desktop's MIME
// database with the installed package added, exactly the types that the entry
// lists, so that a double-click on any of them offers Ondrix.
TEST(MimeDatabase, EveryFormatGetsATypeTheEntryNames)
{
    DesktopData d;
    ASSERT_FALSE(d.prefix.empty());
    d.registerTypes();
    std::string files = makeTempDir();
    struct Case {
        const char* name;
        std::string content;
        const char* type;
    };
    const Case cases[] = {
        {"hull.ox", "group 0 hull #4\n4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n", "application/x-ondrix-scene"},
        {"HULL.OX", "4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n", "application/x-ondrix-scene"},
        {"part.step", "ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n", "model/step"},
        {"part.stp", "ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n", "model/step"},
        {"part.igs", "IGES file" + std::string(63, ' ') + "S      1\n", "model/iges"},
        {"part.iges", "IGES file" + std::string(63, ' ') + "S      1\n", "model/iges"},
        {"mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "model/obj"},
        {"mesh.stl", "solid t\nendsolid t\n", "model/stl"},
        {"mesh.ply", "ply\nformat ascii 1.0\nend_header\n", "model/x-ply"},
    };
    std::set<std::string> types;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile(files, c.name, c.content);
        ProgramRun run = runTool({"gio", "info", "-a", "standard::content-type", path}, d.env());
        ASSERT_EQ(run.status, 0) << run.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(run.out, m, std::regex("standard::content-type: (\\S+)"))) << run.out;
        EXPECT_EQ(m[1].str(), c.type);
        types.insert(c.type);
    }
    EXPECT_EQ(split(entryValue(d.entry(), "MimeType"), ';'), types);
}

TEST(MimeDatabase, DoubleClickOnASceneOrAStepFileOffersOndrix)
{
    DesktopData d;
    ASSERT_FALSE(d.prefix.empty());
    d.registerTypes();
    d.registerEntry();
    for (const char* type : {"application/x-ondrix-scene", "model/step", "model/stl"}) {
        SCOPED_TRACE(type);
        ProgramRun run = runTool({"gio", "mime", type}, d.env());
        EXPECT_EQ(run.status, 0) << run.err;
        size_t registered = run.out.find("Registered applications:");
        ASSERT_NE(registered, std::string::npos) << run.out;
        EXPECT_NE(run.out.find("ondrix.desktop", registered), std::string::npos) << run.out;
        // Nothing else claims the scene type itself, so Ondrix opens it even where
        // a text editor takes plain text.
        if (std::string(type) == "application/x-ondrix-scene")
            EXPECT_NE(run.out.find(": ondrix.desktop\n"), std::string::npos) << run.out;
    }
}

// The package adds only types that the base types lack, so that it never
// changes how other programs see IGES, OBJ or STL files; and another program's
// package that defines one of our types as well leaves the database building
// and our files of that type typed as before.
TEST(MimeDatabase, OurTypesHoldBesideOtherPackages)
{
    DesktopData d;
    ASSERT_FALSE(d.prefix.empty());
    const std::string ours = readFile(d.prefix + "/share/mime/packages/ondrix.xml");
    const std::regex typeAttribute("<mime-type type=\"([^\"]+)\"");
    std::set<std::string> defined;
    for (std::sregex_iterator i(ours.begin(), ours.end(), typeAttribute), end; i != end; ++i)
        defined.insert((*i)[1].str());
    EXPECT_EQ(defined, (std::set<std::string>{"application/x-ondrix-scene", "model/step", "model/x-ply"}));
    const std::string base = readFile(BaseTypes);
    ASSERT_FALSE(base.empty());
    for (const std::string& type : defined)
        EXPECT_EQ(base.find("type=\"" + type + "\""), std::string::npos) << type;

    d.registerTypes({{"other-viewer.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                      "  <mime-type type=\"model/x-ply\">\n    <comment>PLY model</comment>\n"
                      "    <glob pattern=\"*.ply\"/>\n  </mime-type>\n</mime-info>\n"}});
    const std::string files = makeTempDir();
    const struct {
        const char *name, *content, *type;
    } cases[] = {
        {"mesh.ply", "ply\nformat ascii 1.0\nend_header\n", "model/x-ply"},
        {"hull.ox", "4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n", "application/x-ondrix-scene"},
        {"part.stp", "ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n", "model/step"},
    };
    for (const auto& [name, content, type] : cases) {
        const ProgramRun run =
            runTool({"gio", "info", "-a", "standard::content-type", writeFile(files, name, content)}, d.env());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("standard::content-type: ") + type + "\n"), std::string::npos)
            << name << run.out;
    }
}
