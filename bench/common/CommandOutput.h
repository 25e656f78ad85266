// A helper program (xdotool and the like) run to its end from a benchmark.
#pragma once

#include <string>
#include <vector>

// Runs `args` (the program first, looked up on PATH) to its end; its standard
// output.  With `quietErrors` its standard error goes to /dev/null.
std::string CommandOutput(const std::vector<std::string>& args, bool quietErrors = false);
