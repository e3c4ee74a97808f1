/*
 * Fills a temporary file next to the target and renames it over the target once every step has
 * succeeded. Each step after the fill runs only while the ones before it held, except the close,
 * and the first error is kept for the reason text. Bytes already in memory take the same path
 * through a small fill function.
 */
#include "base/AtomicWrite.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// The mode a new file at `path` gets: the replaced file's, else 0666 less the umask.
mode_t modeFor(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    // umask() tells the old mask only by setting a new one, so it is put back at once; with 022 a
    // new file gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file larger than the process may write (ulimit -f) sends SIGXFSZ, which
// ends the process by default; ignored, the write fails with EFBIG instead.
struct FileSizeSignalIgnored {
    struct sigaction saved;
    FileSizeSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &saved);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &saved, nullptr); }
};

}  // namespace

bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE* out)>& fill,
                         std::string& reason)
{
    const FileSizeSignalIgnored quiet;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "out/a.txt" gives "out/.a.txt.XXXXXX"; mkstemp writes the letters it chose into this string,
    // which the later steps use.
    std::string temp = dir + "." + name + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        reason = failure("cannot create a temporary file beside it", errno);
        return false;
    }
    std::FILE* out = fdopen(fd, "wb");
    if (!out) {
        reason = failure("cannot write", errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // Cleared so that a fill that fails without a system error gives the plain reason, not a
    // leftover errno.
    errno = 0;
    bool ok = fill(out);
    int error = errno;
    if (ok && (std::ferror(out) || std::fflush(out) != 0)) {
        ok = false;
        error = errno;
    }
    // EINVAL and EROFS mean that the descriptor does not support syncing, which is not a failed
    // write.
    if (ok && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        error = errno;
    }
    // Closed after a failure too, since the stream owns fd; an earlier error is not overwritten.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // mkstemp creates the file with mode 0600, so the final mode is set before the rename.
    if (ok && chmod(temp.c_str(), modeFor(path)) != 0) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        reason = error ? failure("the write failed", error) : std::string("the write failed");
        ::unlink(temp.c_str());
    }
    return ok;
}

bool writeBytesAtomically(const std::string& path, const void* data, size_t size, std::string& reason)
{
    return writeFileAtomically(
        path, [&](std::FILE* out) { return std::fwrite(data, 1, size, out) == size; }, reason);
}
