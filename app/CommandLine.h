#pragma once

// Fills programDir, sceneFileName and substLevel from the command line; a bad
// command line prints the usage text and ends the program with status -1.
void parseCommandLine(int argc, char** argv);
[[noreturn]] void printUsage(const char* programPath);
