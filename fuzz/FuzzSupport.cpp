#include "fuzz/FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include "base/Fatal.h"

namespace {
[[noreturn]] void throwFatal(int status) { throw FatalInput{status}; }

// Before the first input: the handler, and a quiet standard output (the
// fuzzer reports on standard error).
struct Preparation {
    Preparation()
    {
        fatalHandler = throwFatal;
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
        (void)quiet;
    }
} preparation;
}  // namespace

std::FILE* openInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    // A file in memory with a descriptor, read through the C library as the
    // program reads a scene file from disk.
    int fd = memfd_create("fuzz-input", 0);
    if (fd < 0)
        return nullptr;
    if (write(fd, data, size) != ssize_t(size) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "r");
    if (!f)
        close(fd);
    return f;
}
