// Starting the runtime's test component (build/bin/rtm_probe) against a
// private omniNames, for the runtime's integration tests.
#pragma once

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace skyplan::test {

// The probe's service IDL, for rtctl call --idl.
inline const std::string kProbeIdl =
    std::string(SKYPLAN_SOURCE_DIR) + "/tests/integration/runtime/ProbeControl.idl";

inline std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// Command line of a probe: the naming service, a loopback endpoint and 50 Hz,
// then extra arguments (later -o options win).
inline std::vector<std::string> probeArgs(const NamingService& ns,
                                          const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = ns.componentArgs();
    for (const char* option : {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:50"}) {
        args.push_back("-o");
        args.push_back(option);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Starts a probe and waits until its instance has been created (and bound).
inline std::unique_ptr<Process> startProbe(const std::vector<std::string>& args,
                                           ProcessOptions options = {},
                                           const std::string& instance = "RuntimeProbe0")
{
    auto probe = std::make_unique<Process>(binPath("rtm_probe"), args, options);
    EXPECT_TRUE(probe->waitForOutput("[rtm] " + instance + " created")) << probe->describe();
    return probe;
}

// Lines of text that contain needle.
inline int linesContaining(const std::string& text, const std::string& needle)
{
    int lines = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        std::string line =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (line.find(needle) != std::string::npos)
            ++lines;
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return lines;
}

} // namespace skyplan::test
