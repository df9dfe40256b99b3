// Runs a helper program (omniidl) and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace rtctl {

struct ProgramOutput {
    bool started = false; // false: the program could not be run at all
    int exitCode = -1; // -1 when it ended by a signal
    std::string out;
    std::string err;
};

// argv[0] is looked up in PATH. Output beyond `limit` bytes is an error
// (exitCode -1), not a growing buffer.
ProgramOutput runProgram(const std::vector<std::string>& argv, std::size_t limit = 64u << 20);

} // namespace rtctl
