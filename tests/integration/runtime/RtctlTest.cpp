// rtctl against a running component: what each verb prints, and one clear
// line with a non-zero status for every kind of bad request.
#include "NamingServiceFixture.h"
#include "ProbeHarness.h"

#include <csignal>

namespace skyplan::test {
namespace {

class Rtctl : public NamingServiceTest {
protected:
    void SetUp() override { probe = startProbe(probeArgs(ns)); }

    std::unique_ptr<Process> probe;
};

TEST_F(Rtctl, BadRequestsFailWithOneLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"state", "Nobody0"}, 1, "no component Nobody0"},
        {{"state", "/" + ns.address() + "/nowhere.host_cxt/Nobody0.rtc"},
         1,
         "no component nowhere.host_cxt/Nobody0.rtc"},
        {{"call", "RuntimeProbe0:NoPort", "probe", "GetCycles"},
         1,
         "no port NoPort (ports: RuntimeProbe0.ProbeControl)"},
        {{"call", "RuntimeProbe0:ProbeControl", "nobody", "GetCycles"},
         1,
         "provides no interface nobody (interfaces: probe)"},
        {{"call", "RuntimeProbe0:ProbeControl", "probe", "Missing", "--idl", kProbeIdl},
         1,
         "interface Probe::ProbeControl has no operation Missing"},
        {{"call", "RuntimeProbe0:ProbeControl", "probe", "Missing", "3", "--idl", kProbeIdl},
         1,
         "interface Probe::ProbeControl has no operation Missing"},
        {{"call", "RuntimeProbe0:ProbeControl", "probe", "SetFailMode", "x", "--idl", kProbeIdl},
         2,
         "\"x\" is not an integer (long)"},
        {{"call", "RuntimeProbe0", "probe", "GetCycles"}, 2, "is not COMP:PORT"},
        {{"conf", "RuntimeProbe0", "get", "nope"}, 1, "has no configuration parameter nope"},
        {{"conf", "RuntimeProbe0", "set", "nope", "1"}, 1, "has no configuration parameter nope"},
        {{"conf", "RuntimeProbe0", "frob"}, 2, "usage: rtctl conf"},
        {{"deactivate", "RuntimeProbe0"}, 1, "PRECONDITION_NOT_MET"},
        {{"state"}, 2, "usage: rtctl state COMP"},
        {{"frobnicate"}, 2, "unknown verb \"frobnicate\""},
    };
    for (const auto& c : cases) {
        CommandResult r = rtctl(c.args);
        std::string trace = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.exitCode, c.status) << trace << "\n" << r.describe();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << trace << "\n" << r.describe();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << trace << "\n" << r.describe();
        EXPECT_EQ(r.out, "") << trace;
    }
}

TEST_F(Rtctl, UnreachableNamingService)
{
    CommandResult r = runRtctl("127.0.0.1:" + std::to_string(freeLoopbackPort()), {"ls"});
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_NE(r.err.find("cannot reach the naming service"), std::string::npos) << r.describe();
}

TEST_F(Rtctl, CatShowsProfilePortsContextAndConfiguration)
{
    CommandResult r = rtctl({"cat", "RuntimeProbe0"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    for (const char* line :
         {"Instance: RuntimeProbe0\n", "Type: RuntimeProbe\n", "Category: Test\n",
          "State: INACTIVE\n", "Execution context 0: PERIODIC 50 Hz running\n",
          "Port: RuntimeProbe0.ProbeControl (CorbaPort)\n",
          "  Interface: probe Probe::ProbeControl provided\n",
          "Configuration (active set default):\n", "  gain = 1\n", "  limit = 10\n",
          "  conf.__widget__.gain: text\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

TEST_F(Rtctl, CallsSettersAndPrintsGetters)
{
    EXPECT_EQ(
        rtctl({"call", "RuntimeProbe0:ProbeControl", "probe", "GetFailMode", "--idl", kProbeIdl})
            .out,
        "0\n");
    CommandResult set = rtctl(
        {"call", "RuntimeProbe0:ProbeControl", "probe", "SetFailMode", "-7", "--idl", kProbeIdl});
    EXPECT_EQ(set.exitCode, 0) << set.describe();
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(
        rtctl({"call", "RuntimeProbe0:ProbeControl", "probe", "GetFailMode", "--idl", kProbeIdl})
            .out,
        "-7\n");
}

TEST_F(Rtctl, NamingServiceFromTheEnvironment)
{
    ProcessOptions options;
    options.env = {{"RTCTL_NS", ns.address()}};
    CommandResult r = runProgram(binPath("rtctl"), {"state", "RuntimeProbe0"}, 20s, options);
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(r.out, "INACTIVE\n");
}

TEST_F(Rtctl, StaleNameOfAKilledProgram)
{
    // A program killed outright leaves its name bound to a dead reference.
    ASSERT_TRUE(probe->signal(SIGKILL));
    ASSERT_TRUE(probe->waitExit());
    CommandResult ls = rtctl({"ls"});
    EXPECT_EQ(ls.exitCode, 0) << ls.describe();
    EXPECT_NE(ls.out.find("RuntimeProbe0.rtc UNREACHABLE\n"), std::string::npos) << ls.out;
    CommandResult state = rtctl({"state", "RuntimeProbe0"});
    EXPECT_EQ(state.exitCode, 1) << state.describe();
    EXPECT_NE(state.err.find("does not answer"), std::string::npos) << state.describe();
}

TEST_F(Rtctl, ExitFinalizesTheComponentAndEndsItsProgram)
{
    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    CommandResult r = rtctl({"exit", "RuntimeProbe0"});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    ASSERT_TRUE(probe->waitExit()) << probe->describe();
    EXPECT_EQ(probe->exitCode(), 0);
    EXPECT_EQ(probe->count("RuntimeProbe0 onDeactivated"), 1);
    EXPECT_EQ(probe->count("RuntimeProbe0 onFinalize"), 1);
    CommandResult gone = rtctl({"state", "RuntimeProbe0"});
    EXPECT_EQ(gone.exitCode, 1) << gone.describe();
}

} // namespace
} // namespace skyplan::test
