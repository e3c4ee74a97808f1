/*
 * Holds the run's command-line values and cuts the directory from a program path.
 */
#include "scene/RunOptions.h"

#include <cstring>

char programDir[PathBufferSize] = "";
char sceneFileName[PathBufferSize] = "";
int substLevel = 0;

bool setProgramDir(const char* programPath)
{
    size_t dirLength = 0;
    // Scans backwards for the last separator; "/usr/bin/app" gives 9.
    for (size_t i = std::strlen(programPath); i > 0; --i) {
        if (programPath[i - 1] == '/' || programPath[i - 1] == '\\') {
            dirLength = i;
            break;
        }
    }
    // Equality fails too, as the terminator needs a byte.
    if (dirLength >= size_t(PathBufferSize))
        return false;
    std::memcpy(programDir, programPath, dirLength);
    programDir[dirLength] = '\0';
    return true;
}
