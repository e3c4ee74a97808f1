#pragma once

#include <cstdio>
#include <string>

// Opening only regular files. A FIFO blocks the first read (or the open itself)
// until a writer comes, a device such as /dev/zero never ends, and a directory
// reads as nothing: each is refused before a byte is read, with its kind named.

// Whether `path` names a regular file (after symbolic links); when not, `reason`
// (if given) says what it is instead, as a sentence ("It is a named pipe (FIFO),
// not a regular file."), or that it cannot be found.
bool isRegularFile(const char* path, std::string* reason = nullptr);

// std::fopen for reading (`mode` "r" or "rb"), of regular files only: the file
// is opened without blocking and checked on the open descriptor, so a name that
// changes between a check and the open cannot slip a FIFO in. Null, with
// `reason`, otherwise.
std::FILE* openRegularFile(const char* path, const char* mode = "r", std::string* reason = nullptr);
