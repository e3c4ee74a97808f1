#include "objects/NumberInput.h"

#include <langinfo.h>
#include <sys/stat.h>

#include <charconv>
#include <system_error>

namespace {

// White space as the C locale's isspace: blank, \t, \n, \v, \f, \r.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return unsigned(c) - '0' < 10u; }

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
        while (p < e && isSpace(*p))
            ++p;
        consumeTo(f, p);
        if (p < e)
            return true;
        int c = std::getc(f);  // refills the buffer
        if (c == EOF)
            return false;
        if (!isSpace(char(c))) {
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

// A number in the C locale's format only: elsewhere scanf reads another
// decimal point, and everything goes to scanf.
bool decimalPointIsDot()
{
    const char* point = nl_langinfo(RADIXCHAR);
    return point[0] == '.' && point[1] == '\0';
}
#endif

}  // namespace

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
    while (s < e && isDigit(*s) && s - digits < 18) {
        magnitude = magnitude * 10 + (*s - '0');
        ++s;
    }
    if (s > digits && s < e && isSpace(*s)) {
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
    const char* e = w.end;
    const char* s = w.digits;
    int mantissaDigits = 0;
    while (s < e && isDigit(*s)) {
        ++s;
        ++mantissaDigits;
    }
    if (s < e && *s == '.') {
        ++s;
        while (s < e && isDigit(*s)) {
            ++s;
            ++mantissaDigits;
        }
    }
    bool plain = mantissaDigits > 0;
    if (plain && s < e && (*s == 'e' || *s == 'E')) {
        const char* x = s + 1;
        if (x < e && (*x == '-' || *x == '+'))
            ++x;
        plain = x < e && isDigit(*x);
        while (x < e && isDigit(*x))
            ++x;
        s = x;
    }
    if (plain && s < e && isSpace(*s) && decimalPointIsDot()) {
        // from_chars takes no '+'; it rounds correctly, as strtod (and scanf) do.
        const char* from = *w.begin == '+' ? w.digits : w.begin;
        double v = 0;
        std::from_chars_result r = std::from_chars(from, s, v);
        if (r.ec == std::errc() && r.ptr == s) {
            *value = v;
            consumeTo(stream, s);
            return 1;
        }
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

bool canHoldNumbers(std::FILE* stream, long double count)
{
    if (count <= 0)
        return true;
    const long long left = bytesLeft(stream);
    return left < 0 || 2 * count - 1 <= static_cast<long double>(left);
}
