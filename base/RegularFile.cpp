/*
 * Tells regular files from other kinds by their mode bits, either by name or on a file just
 * opened. Both ways share one test and its wording, so a refusal reads the same from each. The
 * caller's reason is written only on failure. The opened descriptor passes to the returned stream,
 * and a failure after the open closes it.
 */
#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What the file's type is when it is not a regular file; null for one.
const char* notRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "It is a folder, not a file.";
    if (S_ISFIFO(mode))
        return "It is a named pipe (FIFO), not a regular file.";
    if (S_ISSOCK(mode))
        return "It is a socket, not a regular file.";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "It is a device, not a regular file.";
    return "It is not a regular file.";
}

void say(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
}

// Why the file did not open, as a sentence.
std::string openFailure(int error)
{
    // Common causes get a fixed sentence; the others carry the system's own text in parentheses.
    switch (error) {
    case ENOENT:
        return "The file was not found.";
    case EACCES:
    case EPERM:
        return "You have no permission to read it.";
    default:
        return std::string("The system could not open it (") + std::strerror(error) + ").";
    }
}

}  // namespace

bool isRegularFile(const char* path, std::string* reason)
{
    struct stat info;
    if (stat(path, &info) != 0) {
        say(reason, openFailure(errno));
        return false;
    }
    if (const char* kind = notRegular(info.st_mode)) {
        say(reason, kind);
        return false;
    }
    return true;
}

std::FILE* openRegularFile(const char* path, const char* mode, std::string* reason)
{
    // O_NONBLOCK: the open of a FIFO without a writer returns at once.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        say(reason, openFailure(errno));
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        // The reason is made before the close, which may change errno.
        say(reason, openFailure(errno));
        ::close(fd);
        return nullptr;
    }
    if (const char* kind = notRegular(info.st_mode)) {
        say(reason, kind);
        ::close(fd);
        return nullptr;
    }
    // The flag was needed only for the open, so the stream gets a descriptor in the usual blocking
    // mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here a stream that was made owns fd, and the caller's fclose closes both.
    std::FILE* f = fdopen(fd, mode);
    if (!f) {
        say(reason, openFailure(errno));
        ::close(fd);
    }
    return f;
}
