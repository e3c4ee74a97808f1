#pragma once

// Fills programDir, sceneFileName and substLevel from the command line; a bad
// command line prints the usage text and ends the program with status -1.
void parseCommandLine(int argc, char** argv);
[[noreturn]] void printUsage(const char* programPath);
// "--help" or "-h", "--version" or "-V" as the only argument: prints the help or
// the version and gives true (the program then ends with status 0, before it
// needs a display); false for every other command line.
bool printInformation(int argc, char** argv);
