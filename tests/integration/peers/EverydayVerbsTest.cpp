// rtctl's everyday verbs against the capture and the composer: several
// targets at once, disconnecting a port or a component, tearing everything
// down, finding components, the path rule for a name bound twice, and
// removing a stale name.
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace skyplan::test {
namespace {

class EverydayVerbs : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture = start("OctograbComp", "Octograb0",
                        {"camera.sdk.rig:" SKYPLAN_SOURCE_DIR "/conf/demo/rig-scene.txt"});
        composer = start("SkyplanComposerComp", "SkyplanComposer0", {});
    }
    std::unique_ptr<Process> start(const char* binary, const char* instance,
                                   std::vector<std::string> options)
    {
        std::vector<std::string> args = ns.componentArgs();
        options.insert(options.end(), {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:20"});
        for (const auto& option : options)
            args.insert(args.end(), {"-o", option});
        auto process = std::make_unique<Process>(binPath(binary), args);
        EXPECT_TRUE(process->waitForOutput(std::string("[rtm] ") + instance + " created"))
            << process->describe();
        return process;
    }
    CommandResult rtctl(const std::vector<std::string>& args)
    {
        return runRtctl(ns.address(), args);
    }
    void connect()
    {
        CommandResult r = rtctl(
            {"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"});
        ASSERT_EQ(r.exitCode, 0) << r.describe();
    }
    int connections(const std::string& comp)
    {
        std::string out = rtctl({"cat", comp}).out;
        int count = 0;
        for (std::size_t at = out.find("Connection:"); at != std::string::npos;
             at = out.find("Connection:", at + 1))
            ++count;
        return count;
    }

    NamingService ns;
    std::unique_ptr<Process> capture;
    std::unique_ptr<Process> composer;
};

TEST_F(EverydayVerbs, SeveralTargetsEachReportedAndAFailureDoesNotStopTheRest)
{
    CommandResult both = rtctl({"activate", "Octograb0", "SkyplanComposer0"});
    EXPECT_EQ(both.exitCode, 0) << both.describe();
    EXPECT_EQ(both.out, "activate Octograb0: done\nactivate SkyplanComposer0: done\n");
    for (const char* comp : {"Octograb0", "SkyplanComposer0"})
        EXPECT_EQ(rtctl({"state", comp}).out, "ACTIVE\n") << comp;

    CommandResult some = rtctl({"deactivate", "Octograb0", "Nobody0", "SkyplanComposer0"});
    EXPECT_EQ(some.exitCode, 1) << some.describe();
    EXPECT_EQ(some.out, "deactivate Octograb0: done\ndeactivate SkyplanComposer0: done\n");
    EXPECT_NE(some.err.find("no component Nobody0"), std::string::npos) << some.describe();
    EXPECT_EQ(std::count(some.err.begin(), some.err.end(), '\n'), 1) << some.describe();
    for (const char* comp : {"Octograb0", "SkyplanComposer0"})
        EXPECT_EQ(rtctl({"state", comp}).out, "INACTIVE\n") << comp;

    CommandResult again = rtctl({"deactivate", "Octograb0", "SkyplanComposer0"});
    EXPECT_EQ(again.exitCode, 1) << again.describe();
    EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 2) << again.describe();
    EXPECT_NE(again.err.find("PRECONDITION_NOT_MET"), std::string::npos) << again.describe();
}

TEST_F(EverydayVerbs, DisconnectAPortAComponentOrEverything)
{
    struct Case {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"disconnect", "SkyplanComposer0:MultiCaptureDataIn"},
         "disconnected 1 connection of SkyplanComposer0:MultiCaptureDataIn\n"},
        {{"disconnect", "Octograb0"}, "disconnected 1 connection of Octograb0\n"},
        {{"teardown"}, "disconnected 1 connection\n"},
    };
    for (const Case& c : cases) {
        connect();
        ASSERT_EQ(connections("SkyplanComposer0"), 1);
        CommandResult r = rtctl(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << "\n" << r.describe();
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(connections("SkyplanComposer0"), 0) << c.args[1 % c.args.size()];
        EXPECT_EQ(connections("Octograb0"), 0);
    }
    EXPECT_EQ(rtctl({"teardown"}).out, "disconnected 0 connections\n");
    EXPECT_EQ(rtctl({"disconnect", "Octograb0:MultiCaptureDataOut"}).out,
              "disconnected 0 connections of Octograb0:MultiCaptureDataOut\n");
}

TEST_F(EverydayVerbs, FindTheAmbiguousNameRuleAndAStaleName)
{
    const std::string host = ns.address();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> found; // instance names, in the naming service's order
    } cases[] = {
        {{"find", "Sky*"}, {"SkyplanComposer0"}},
        {{"find", "--type", "Octograb"}, {"Octograb0"}},
        {{"find", "*.host_cxt/Octo*"}, {"Octograb0"}},
        {{"find", "Nothing*"}, {}},
    };
    for (const Case& c : cases) {
        CommandResult r = rtctl(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        int lines = static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_EQ(lines, static_cast<int>(c.found.size())) << c.args[1] << "\n" << r.out;
        for (const std::string& name : c.found)
            EXPECT_NE(r.out.find("/" + name + ".rtc\n"), std::string::npos) << r.out;
    }

    // A second composer bound in another context: the short name is refused
    // with both paths; a path names one.
    auto second =
        start("SkyplanComposerComp", "SkyplanComposer0", {"naming.formats:other.host_cxt/%n.rtc"});
    CommandResult ambiguous = rtctl({"activate", "SkyplanComposer0"});
    EXPECT_EQ(ambiguous.exitCode, 1) << ambiguous.describe();
    EXPECT_NE(ambiguous.err.find("component name SkyplanComposer0 is ambiguous; use a full path:"),
              std::string::npos)
        << ambiguous.describe();
    EXPECT_NE(ambiguous.err.find("/other.host_cxt/SkyplanComposer0.rtc"), std::string::npos);
    EXPECT_EQ(rtctl({"state", "other.host_cxt/SkyplanComposer0.rtc"}).out, "INACTIVE\n");

    // Killed, it leaves its name behind; unbind removes that, not a live one.
    ASSERT_TRUE(second->signal(SIGKILL));
    ASSERT_TRUE(second->waitExit());
    CommandResult stale = rtctl({"unbind", "other.host_cxt/SkyplanComposer0.rtc"});
    EXPECT_EQ(stale.exitCode, 0) << stale.describe();
    EXPECT_EQ(stale.out, "unbound /" + host + "/other.host_cxt/SkyplanComposer0.rtc\n");
    EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "INACTIVE\n");

    CommandResult live = rtctl({"unbind", "Octograb0"});
    EXPECT_EQ(live.exitCode, 1) << live.describe();
    EXPECT_NE(live.err.find("still answers; unbind a live object with --force"), std::string::npos)
        << live.describe();
    CommandResult forced = rtctl({"unbind", "Octograb0", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.describe();
    EXPECT_EQ(rtctl({"find", "Octo*"}).out, "");
    EXPECT_EQ(rtctl({"unbind", "Octograb0"}).exitCode, 1);
}

} // namespace
} // namespace skyplan::test
