// Short-lived programs run to completion: rtctl, nameclt, anything else.
#pragma once

#include "Process.h"

#include <string>
#include <vector>

namespace skyplan::test {

struct CommandResult {
    int exitCode = -1; // -1 when it did not end normally (signal, timeout)
    std::string out;
    std::string err;
    std::string describe() const;
};

// Runs program with args and waits for it (killing it after timeout).
CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout = 20s,
                         const ProcessOptions& options = {});

// build/bin/rtctl --ns ns args...
CommandResult runRtctl(const std::string& ns, const std::vector<std::string>& args,
                       std::chrono::milliseconds timeout = 20s);

// omniORB's nameclt against the naming service at ns ("127.0.0.1:PORT").
CommandResult runNameclt(const std::string& ns, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout = 20s);

} // namespace skyplan::test
