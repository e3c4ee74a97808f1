#pragma once

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

// What `cmake --install` puts under its prefix, each path relative to it.
std::vector<std::string> expectedInstalledFiles();

// Installs the build into a fresh temporary prefix and returns the prefix;
// fails the test (and returns "") when the install fails.
std::string installIntoTempPrefix();

// Runs a program found on PATH (through env) with the environment changes of
// runProgram; returns what it printed and its status.
ProgramRun runTool(const std::vector<std::string>& command, const std::vector<std::string>& env = {},
                   const std::string& cwd = "");
