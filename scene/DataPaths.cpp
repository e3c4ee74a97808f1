#include "scene/DataPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

#include "scene/RunOptions.h"

#ifndef ONDRIX_DATA_FROM_BIN
#define ONDRIX_DATA_FROM_BIN "../share/ondrix"
#endif

static std::string sceneFolder;

void setScenePath(const char* scenePath)
{
    std::string path = scenePath ? scenePath : "";
    size_t slash = path.rfind('/');
    sceneFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static bool isFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The first candidate naming an existing file, else the first candidate. A
// folder of "" stands for no place at all, except for the first candidate,
// whose empty folder is the working directory.
static std::string firstExisting(const char* name, std::initializer_list<std::string> folders)
{
    bool first = true;
    for (const std::string& folder : folders) {
        if ((first || !folder.empty()) && isFile(folder + name))
            return folder + name;
        first = false;
    }
    return *folders.begin() + name;
}

std::string sceneSideFile(const char* name)
{
    return firstExisting(name, {"", sceneFolder});
}

std::string settingsFile()
{
    return firstExisting("Ondrix.ini", {programDir, userConfigFolder()});
}

std::string dataFile(const char* name)
{
    return firstExisting(name, {"", programDir, installedDataFolder()});
}

// The running program's path, symbolic links resolved; "" when unknown.
static std::string ownProgramPath()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length <= 0 ? "" : std::string(buffer, size_t(length));
}

std::string examplesFolder()
{
    // A program of the build folder shows the source tree's examples.
    const std::string installed = installedDataFolder(), program = ownProgramPath();
    const std::string build = ONDRIX_BUILD_FOLDER "/";
    const bool built = program.compare(0, build.size(), build) == 0;
    for (const std::string& folder : {installed.empty() ? "" : installed + "examples/",
                                      built ? std::string(ONDRIX_SOURCE_EXAMPLES "/") : ""}) {
        struct stat info;
        if (!folder.empty() && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return folder;
    }
    return "";
}

std::string userConfigFolder()
{
    // Relative values are to be ignored, as the XDG base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/ondrix/";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::string(home) + "/.config/ondrix/";
    return "";
}

std::string installedDataFolder()
{
    const std::string program = ownProgramPath();
    size_t slash = program.rfind('/');
    if (slash == std::string::npos)
        return "";
    return program.substr(0, slash + 1) + ONDRIX_DATA_FROM_BIN + "/";
}
