#pragma once

#include <cstdio>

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

// Bytes between the stream's position and its end; -1 when the stream cannot
// tell (a pipe).
long long bytesLeft(std::FILE* stream);
// Whether the rest of the stream can hold `count` more numbers: each takes at
// least one character and a separator (the last none). Streams of unknown
// length can hold anything.
bool canHoldNumbers(std::FILE* stream, long double count);
