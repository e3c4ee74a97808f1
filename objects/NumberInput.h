#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

// Reading numbers from a scene file exactly as fscanf's "%d" and "%lf" do (same
// values, same characters consumed, same results 1, 0 or EOF), but quickly: a
// plain decimal number that lies whole in the stream's buffer is converted in
// place with std::from_chars; anything else (a number across the buffer's end,
// hexadecimal, inf or nan, a malformed word, a value out of range) is handed to
// fscanf itself from the same position.

int readInt(std::FILE* stream, int* value);
int readDouble(std::FILE* stream, double* value);
// What a blank or "\n" in a scanf format does: skips white space (setting the
// end-of-file flag when it reaches the end).
void skipSpace(std::FILE* stream);

// Whether the locale's decimal point is '.': elsewhere scanf reads another
// one, and every real goes to scanf.
bool decimalPointIsDot();

// Bytes between the stream's position and its end; -1 when the stream cannot
// tell (a pipe).
long long bytesLeft(std::FILE* stream);
// Whether the rest of the stream can hold `count` more numbers: each takes at
// least one character and a separator (the last none). Streams of unknown
// length can hold anything. Of a sparse file only the data counts: its holes
// read as zero bytes, which are never part of a number, however large the
// size the file claims.
bool canHoldNumbers(std::FILE* stream, long double count);
// The bytes left that are data (holes of a sparse file left out), counted
// until `enough` are found; bytesLeft where the file system cannot tell.
long long dataBytesLeft(std::FILE* stream, long long enough);

// The rest of the regular file behind a stream, read window after window with
// pread (on several threads) from the stream's position, for reading blocks of
// numbers in parts; the stream itself is set to the position reached at the end.
class FileWindow {
public:
    // False when the stream is no regular file at a known position (a pipe, a
    // memory stream) or stands at its end.
    bool open(std::FILE* stream);
    // The next `size` bytes from the position (fewer at the file's end); false
    // when nothing is left or the reading fails.
    bool load(size_t size, int threads);
    const char* begin() const { return bytes.get(); }
    const char* end() const { return bytes.get() + loaded; }
    bool reachesFileEnd() const { return position + static_cast<long long>(loaded) >= fileEnd; }
    // The position moves to `to`, inside the window; the next load reads from there.
    void advance(const char* to);
    // The stream goes to the position; the serial reader goes on from there.
    void seekStream(std::FILE* stream) const;

private:
    int fd = -1;
    long long position = 0;
    long long fileEnd = 0;
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    size_t loaded = 0;
};
