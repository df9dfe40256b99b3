// rtctl check, graph and teardown FILE against the capture and the composer
// and a system file saved from them: a system as the file says passes, each
// difference is one line, the file and the running system draw as DOT, and
// teardown FILE ends the file's connections.
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace skyplan::test {
namespace {

class SystemCheck : public ::testing::Test {
protected:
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

    NamingService ns;
    TempDir dir{"system-check"};
};

TEST_F(SystemCheck, APassingAndAFailingSystemItsGraphAndItsTeardown)
{
    auto capture = start("OctograbComp", "Octograb0",
                         {"camera.sdk.rig:" SKYPLAN_SOURCE_DIR "/conf/demo/rig-scene.txt"});
    auto composer = start("SkyplanComposerComp", "SkyplanComposer0", {});
    ASSERT_EQ(
        rtctl({"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"})
            .exitCode,
        0);
    ASSERT_EQ(rtctl({"activate", "Octograb0", "SkyplanComposer0"}).exitCode, 0);
    const std::string file = dir.file("system.xml");
    CommandResult save = rtctl({"save", file});
    ASSERT_EQ(save.exitCode, 0) << save.describe();

    CommandResult pass = rtctl({"check", file});
    EXPECT_EQ(pass.exitCode, 0) << pass.describe();
    EXPECT_NE(pass.out.find(": 2 components and 1 connections as the file says\n"),
              std::string::npos)
        << pass.out;

    CommandResult dot = rtctl({"graph", file});
    EXPECT_EQ(dot.exitCode, 0) << dot.describe();
    EXPECT_EQ(dot.out.compare(0, 16, "digraph system {"), 0) << dot.out;
    EXPECT_NE(dot.out.find("[label=\"SkyplanComposer0\"]"), std::string::npos) << dot.out;
    EXPECT_NE(dot.out.find("[taillabel=\"MultiCaptureDataOut\", headlabel=\"MultiCaptureDataIn\"]"),
              std::string::npos)
        << dot.out;
    CommandResult live = rtctl({"graph"});
    EXPECT_EQ(live.exitCode, 0) << live.describe();
    EXPECT_NE(
        live.out.find("[taillabel=\"MultiCaptureDataOut\", headlabel=\"MultiCaptureDataIn\"]"),
        std::string::npos)
        << live.out;

    // Two differences, one line each.
    ASSERT_EQ(rtctl({"deactivate", "SkyplanComposer0"}).exitCode, 0);
    CommandResult teardown = rtctl({"teardown", file});
    EXPECT_EQ(teardown.exitCode, 0) << teardown.describe();
    EXPECT_EQ(teardown.out, "disconnected 1 connection\n");
    CommandResult fail = rtctl({"check", file});
    EXPECT_EQ(fail.exitCode, 1) << fail.describe();
    EXPECT_EQ(std::count(fail.out.begin(), fail.out.end(), '\n'), 2) << fail.out;
    EXPECT_NE(fail.out.find("SkyplanComposer0.rtc: INACTIVE, the file has it ACTIVE\n"),
              std::string::npos)
        << fail.out;
    EXPECT_NE(fail.out.find("not connected: "), std::string::npos) << fail.out;
    EXPECT_EQ(rtctl({"graph"}).out.find("->"), std::string::npos);

    capture.reset();
    CommandResult gone = rtctl({"check", file});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.out.find("Octograb0.rtc: "), std::string::npos) << gone.out;
    EXPECT_EQ(rtctl({"check", dir.file("missing.xml")}).exitCode, 1);
}

} // namespace
} // namespace skyplan::test
