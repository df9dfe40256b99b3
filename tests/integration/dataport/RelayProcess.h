// Starts the dataport_relay test program as a component named
// <name>.host_cxt/DataportRelay0.rtc, on loopback, against the naming
// service at ns; waits until it is bound.
#pragma once

#include "Process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skyplan::test {

inline Process& startRelayProcess(std::vector<std::unique_ptr<Process>>& relays,
                                  const std::string& ns, const std::string& work_dir,
                                  const std::string& mode, const std::string& name, int rate,
                                  const std::vector<std::string>& extra)
{
    ProcessOptions options;
    options.workDir = work_dir;
    options.logName = name;
    std::vector<std::string> args = {"-o", "corba.nameservers:" + ns,
                                     "-o", "corba.endpoints:127.0.0.1:",
                                     "-o", "naming.formats:" + name + ".host_cxt/%n.rtc",
                                     "-o", "exec_cxt.periodic.rate:" + std::to_string(rate),
                                     "-o", "conf.default.mode:" + mode};
    args.insert(args.end(), extra.begin(), extra.end());
    relays.push_back(std::make_unique<Process>(binPath("dataport_relay"), args, options));
    Process& relay = *relays.back();
    EXPECT_TRUE(relay.waitForOutput("DataportRelay0 bound as")) << relay.describe();
    return relay;
}

} // namespace skyplan::test
