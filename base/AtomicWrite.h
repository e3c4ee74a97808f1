#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Writing a file whole or not at all. The data goes to a temporary file in the
// same folder (".NAME.XXXXXX", so that the rename stays on one file system),
// every write, the flush, the sync and the close are checked, and only then is
// it renamed over `path`. On any failure the temporary file is removed, the
// file that was at `path` stays as it was, and `reason` says why in a line. A
// process killed half-way leaves at most the temporary file, never a cut file
// under the final name.

// `fill` writes the contents to the stream; its false (or an error on the
// stream) fails the write. The new file gets the mode of the file it replaces,
// else the usual mode of new files (0666 less the umask).
bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE* out)>& fill,
                         std::string& reason);
// The same for bytes already in memory.
bool writeBytesAtomically(const std::string& path, const void* data, size_t size, std::string& reason);
