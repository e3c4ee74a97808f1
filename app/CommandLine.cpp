/*
 * Turns the program's arguments into the globals programDir, sceneFileName and substLevel, or
 * answers a lone help or version option. Arguments it cannot take end the program through
 * fatalExit.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Fatal.h"
#include "scene/RunOptions.h"

void printUsage(const char* programPath)
{
    std::printf("usage: %s <inputfile> \n", programPath);
    std::printf("example: %s data/twg2.ox \n", programPath);
    fatalExit(-1);
}

bool printInformation(int argc, char** argv)
{
    if (argc != 2)
        return false;
    const std::string arg = argv[1];
    if (arg == "--version" || arg == "-V") {
        std::printf("Ondrix %s\n", ONDRIX_VERSION);
        return true;
    }
    if (arg != "--help" && arg != "-h")
        return false;
    std::printf("usage: %s [FILE [-subst LEVEL]]\n"
                "Shows FILE: an Ondrix scene (.ox), or a STEP, IGES, BREP, OBJ, STL or PLY file.\n"
                "Without FILE the window opens empty; File > Open opens files.\n"
                "  -subst LEVEL  evaluate every patch at that subdivision level\n"
                "  -h, --help    print this text\n"
                "  -V, --version print the version\n",
                argv[0]);
    return true;
}

// The fixed path buffers take paths whole or not at all.
[[noreturn]] static void refuseLongPath(const std::string& path)
{
    std::printf("Path too long (at most %d characters): %s\n", PathBufferSize - 1, path.c_str());
    fatalExit(-1);
}

void parseCommandLine(int argc, char** argv)
{
    const char* program = argv[0];
    if (!setProgramDir(program)) {
        std::string path = program;
        refuseLongPath(path.substr(0, path.find_last_of("/\\") + 1));
    }

    if (argc <= 1)
        return;
    // `last` is the index of the last word of the file name; a trailing "-subst N" takes two words
    // off it.
    int last = argc - 1;
    if (argc == 2) {
        substLevel = 0;
    } else if (std::strcmp(argv[argc - 2], "-subst") == 0) {
        substLevel = std::atoi(argv[argc - 1]);
        last = argc - 3;
    }
    // A name of several words is accepted only if it starts like a drive, as in C:\my scene.ox,
    // whose words are joined again below with single spaces. "-subst 3" without a file gives last
    // = 0 and ends here too.
    if (last != 1 && (argv[1][0] == '\0' || argv[1][1] != ':'))
        printUsage(program);

    std::string name = argv[1];
    for (int i = 2; i <= last; ++i) {
        name += ' ';
        name += argv[i];
    }
    // A name of exactly PathBufferSize characters is refused as well, because the copy below also
    // takes the terminating zero.
    if (name.size() >= size_t(PathBufferSize))
        refuseLongPath(name);
    std::memcpy(sceneFileName, name.c_str(), name.size() + 1);
}
