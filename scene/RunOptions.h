#pragma once

// Values taken from the command line once per run (filled by parseCommandLine).
constexpr int PathBufferSize = 500;
extern char programDir[PathBufferSize];     // directory of the program path, with its last '/' or '\'
extern char sceneFileName[PathBufferSize];  // scene named on the command line, "" when none
extern int substLevel;                      // "-subst" level; > 0 overrides every group's level

// Sets programDir to the directory part of `programPath` (up to and including its
// last '/' or '\\'; "" when it has none). False, with programDir unchanged, when
// that part does not fit the buffer.
bool setProgramDir(const char* programPath);
