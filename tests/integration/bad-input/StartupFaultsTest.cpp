// Start-up faults of the three programs: an ORB setting the ORB refuses, a
// rig file that is no rig. Each ends in one clear line; none aborts.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "NamingService.h"
#include "TempDir.h"

using namespace skyplan::test;

namespace {

int countLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

struct OrbCase {
    std::vector<std::string> args;
    const char* named; // what the one line must name
};

TEST(StartupFaults, OrbSettingsTheOrbRefusesEndTheProgramWithOneLineAndStatusOne)
{
    const OrbCase cases[] = {
        {{"-o", "corba.endpoints:not-a-host:abc"}, "corba.endpoints \"not-a-host:abc\""},
        {{"-o", "corba.endpoint:not-a-host:abc"}, "corba.endpoint \"not-a-host:abc\""},
        {{"-o", "corba.args:-ORBbogus"}, "corba.args \"-ORBbogus\""},
        {{"-o", "corba.args:-ORBtraceLevel"}, "corba.args \"-ORBtraceLevel\""},
        {{"-ORBbogus", "1"}, "argument -ORBbogus \"1\""},
        // A password is never shown, even in the setting at fault.
        {{"-o", "corba.args:-ORBsslKeyPassword hunter2 -ORBbogus"},
         "corba.args \"-ORBsslKeyPassword *** -ORBbogus\""},
        {{"-ORBsslKeyPassword", "hunter2", "-ORBbogus", "1"}, "argument -ORBbogus \"1\""},
    };
    for (const char* program : {"OctograbComp", "SkyplanComposerComp", "SkyplanImageViewerComp"}) {
        for (const OrbCase& c : cases) {
            std::vector<std::string> args = {"-o", "naming.enable:NO"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const CommandResult run = runProgram(binPath(program), args, 20s);
            SCOPED_TRACE(std::string(program) + " " + c.args.back());
            EXPECT_EQ(run.exitCode, 1) << run.describe();
            EXPECT_EQ(countLines(run.err), 1) << run.describe();
            EXPECT_NE(run.err.find("cannot start the ORB"), std::string::npos) << run.describe();
            EXPECT_NE(run.err.find(c.named), std::string::npos) << run.describe();
            EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.describe();
            EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << run.describe();
        }
    }
}

} // namespace
