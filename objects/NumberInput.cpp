#include "objects/NumberInput.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>

#include "base/RangeThreads.h"
#include "objects/NumberBlock.h"

namespace {

#if defined(__GLIBC__)
// The stream's unread buffered bytes are exactly what the next getc calls
// return; consuming some of them is what those calls would do (as gnulib's
// freadptr and freadseek do on this C library).
inline const char* bufferBegin(std::FILE* f) { return f->_IO_read_ptr; }
inline const char* bufferEnd(std::FILE* f) { return f->_IO_read_end; }
inline void consumeTo(std::FILE* f, const char* to) { f->_IO_read_ptr = const_cast<char*>(to); }

// Skips white space; false at the end of the stream (the end-of-file flag then
// set, as by scanf). Afterwards the next character is the buffer's first.
bool skipToToken(std::FILE* f)
{
    for (;;) {
        const char* p = bufferBegin(f);
        const char* e = bufferEnd(f);
        while (p < e && isSpaceByte(*p))
            ++p;
        consumeTo(f, p);
        if (p < e)
            return true;
        int c = std::getc(f);  // refills the buffer
        if (c == EOF)
            return false;
        if (!isSpaceByte(char(c))) {
            // The character just read goes back into the buffer it came from.
            std::ungetc(c, f);
            return true;
        }
    }
}

// The next word as it lies in the buffer: `begin` at its first character (white
// space skipped), `end` at the buffer's end, `digits` past an optional sign.
// False at the end of the stream.
struct BufferedWord {
    const char* begin;
    const char* end;
    const char* digits;
    bool negative;
};
bool nextWord(std::FILE* f, BufferedWord& w)
{
    if (!skipToToken(f))
        return false;
    w.begin = bufferBegin(f);
    w.end = bufferEnd(f);
    w.digits = w.begin;
    w.negative = *w.begin == '-';
    if (*w.begin == '-' || *w.begin == '+')
        ++w.digits;
    return true;
}

#endif

}  // namespace

bool decimalPointIsDot()
{
    const char* point = nl_langinfo(RADIXCHAR);
    return point[0] == '.' && point[1] == '\0';
}

int readInt(std::FILE* stream, int* value)
{
#if defined(__GLIBC__)
    BufferedWord w;
    if (!nextWord(stream, w))
        return EOF;
    const char* e = w.end;
    const char* s = w.digits;
    // Up to 18 digits fit a long long; longer numbers saturate in scanf's way.
    const char* digits = s;
    long long magnitude = 0;
    while (s < e && isDigitByte(*s) && s - digits < 18) {
        magnitude = magnitude * 10 + (*s - '0');
        ++s;
    }
    if (s > digits && s < e && isSpaceByte(*s)) {
        // scanf converts to long and stores that in the int.
        *value = int(w.negative ? -magnitude : magnitude);
        consumeTo(stream, s);
        return 1;
    }
#endif
    return std::fscanf(stream, "%d", value);
}

int readDouble(std::FILE* stream, double* value)
{
#if defined(__GLIBC__)
    BufferedWord w;
    if (!nextWord(stream, w))
        return EOF;
    const char* s = plainRealEnd(w.begin, w.end);
    if (s && s < w.end && isSpaceByte(*s) && decimalPointIsDot() && convertPlainReal(w.begin, s, value)) {
        consumeTo(stream, s);
        return 1;
    }
#endif
    return std::fscanf(stream, "%lf", value);
}

void skipSpace(std::FILE* stream)
{
#if defined(__GLIBC__)
    skipToToken(stream);
#else
    std::fscanf(stream, " ");
#endif
}

long long bytesLeft(std::FILE* stream)
{
    if (std::feof(stream))
        return 0;
    const long long position = ftello(stream);
    if (position < 0)
        return -1;
    const int fd = fileno(stream);
    if (fd >= 0) {
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return -1;
        return info.st_size > position ? info.st_size - position : 0;
    }
    // A stream without a descriptor (a memory stream): its end by seeking.
    if (fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const long long end = ftello(stream);
    fseeko(stream, position, SEEK_SET);
    return end > position ? end - position : 0;
}

namespace {

// Bytes of data between the logical position `from` and `end` of the file
// behind `fd`, holes left out, counted until `enough` are found; -1 when the
// file system cannot tell data from holes. The descriptor's offset is kept.
long long dataBytes(int fd, long long from, long long end, long long enough)
{
    const off_t kept = lseek(fd, 0, SEEK_CUR);
    if (kept < 0)
        return -1;
    long long data = 0;
    for (long long at = from; at < end && data < enough;) {
        const off_t start = lseek(fd, off_t(at), SEEK_DATA);
        if (start < 0) {
            if (errno != ENXIO)
                data = -1;  // no such lookup here: all of it counts
            break;           // ENXIO: only a hole is left
        }
        const off_t hole = lseek(fd, start, SEEK_HOLE);
        if (hole < 0) {
            data = -1;
            break;
        }
        data += std::min<long long>(hole, end) - std::min<long long>(start, end);
        at = hole;
    }
    lseek(fd, kept, SEEK_SET);
    return data;
}

}  // namespace

long long dataBytesLeft(std::FILE* stream, long long enough)
{
    const long long left = bytesLeft(stream);
    const int fd = fileno(stream);
    if (left <= 0 || fd < 0)
        return left;
    const long long position = ftello(stream);
    const long long data = dataBytes(fd, position, position + left, enough);
    return data < 0 ? left : data;
}

bool canHoldNumbers(std::FILE* stream, long double count)
{
    if (count <= 0)
        return true;
    const long long left = bytesLeft(stream);
    const long double needed = 2 * count - 1;
    if (left < 0)
        return true;
    if (needed > static_cast<long double>(left))
        return false;
    // Large bodies only (a lookup costs three calls): of a sparse file, the
    // data must hold them, not its size.
    if (needed < (1 << 16))
        return true;
    return needed <= static_cast<long double>(dataBytesLeft(stream, static_cast<long long>(needed)));
}

bool FileWindow::open(std::FILE* stream)
{
    if (std::feof(stream))
        return false;
    fd = fileno(stream);
    position = ftello(stream);
    struct stat info;
    if (fd < 0 || position < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    fileEnd = info.st_size;
    loaded = 0;
    return position < fileEnd;
}

bool FileWindow::load(size_t size, int threads)
{
    loaded = 0;
    if (position >= fileEnd)
        return false;
    size = size_t(std::min<long long>(static_cast<long long>(size), fileEnd - position));
    if (size > capacity) {
        bytes.reset(new (std::nothrow) char[size]);
        capacity = bytes ? size : 0;
        if (!bytes)
            return false;
    }
    // Parts of a few megabytes, so that small windows take one thread.
    constexpr size_t PartBytes = size_t(4) << 20;
    const int parts = int((size + PartBytes - 1) / PartBytes);
    std::atomic<bool> failed{false};
    runParts(parts, threads, [&](int p) {
        size_t at = size_t(p) * PartBytes;
        const size_t to = std::min(size, at + PartBytes);
        while (at < to) {
            const ssize_t got = pread(fd, bytes.get() + at, to - at, position + static_cast<long long>(at));
            if (got <= 0) {
                failed = true;  // an error, or a file that shrank
                return;
            }
            at += size_t(got);
        }
    });
    if (failed)
        return false;
    loaded = size;
    return true;
}

void FileWindow::advance(const char* to)
{
    position += to - begin();
    loaded = 0;
}

void FileWindow::seekStream(std::FILE* stream) const { fseeko(stream, position, SEEK_SET); }
