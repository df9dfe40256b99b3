// rtctl save and restore around a program that restarts (files of the older
// text format are still read): the capture and
// the composer connected with a property, a changed configuration value,
// both active; the composer restarts; one restore puts back its connection,
// its value and its state, and a second restore finds nothing to do.
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <memory>
#include <regex>
#include <thread>

namespace skyplan::test {
namespace {

class SaveRestore : public ::testing::Test {
protected:
    std::unique_ptr<Process> start(const char* binary, const char* instance,
                                   std::vector<std::string> options)
    {
        std::vector<std::string> args = ns.componentArgs();
        options.insert(options.end(), {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:100"});
        for (const auto& option : options)
            args.insert(args.end(), {"-o", option});
        auto process = std::make_unique<Process>(binPath(binary), args);
        EXPECT_TRUE(process->waitForOutput(std::string("[rtm] ") + instance + " created"))
            << process->describe();
        return process;
    }
    std::unique_ptr<Process> startComposer()
    {
        return start("SkyplanComposerComp", "SkyplanComposer0", {});
    }

    CommandResult rtctl(const std::vector<std::string>& args)
    {
        return runRtctl(ns.address(), args);
    }
    void ok(const std::vector<std::string>& args)
    {
        CommandResult r = rtctl(args);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
    }
    // status.received of the composer's one connection, -1 when it has none.
    long received()
    {
        std::smatch match;
        std::string cat = rtctl({"cat", "SkyplanComposer0"}).out;
        if (!std::regex_search(cat, match, std::regex("status\\.received: ([0-9]+)")))
            return -1;
        return std::stol(match[1]);
    }
    bool receivedGrows()
    {
        long before = received();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(100ms);
            if (before >= 0 && received() > before + 5)
                return true;
        }
        return false;
    }

    NamingService ns;
    TempDir dir{"save-restore"};
};

TEST_F(SaveRestore, RestoreAfterTheComposerRestartsPutsBackConnectionValueAndState)
{
    auto capture = start("OctograbComp", "Octograb0",
                         {"camera.sdk.rig:" SKYPLAN_SOURCE_DIR "/conf/demo/rig-scene.txt"});
    auto composer = startComposer();
    ok({"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn",
        "--property", "dataport.buffer.length=4"});
    ok({"conf", "SkyplanComposer0", "set", "Angle_B", "-30"});
    ok({"activate", "Octograb0"});
    ok({"activate", "SkyplanComposer0"});
    ok({"call", "Octograb0:NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger",
        "1"});
    ASSERT_TRUE(receivedGrows()) << rtctl({"cat", "SkyplanComposer0"}).out;

    const std::string file = dir.file("system.xml");
    CommandResult save = rtctl({"save", file});
    ASSERT_EQ(save.exitCode, 0) << save.describe();
    EXPECT_EQ(save.out, "saved 2 components and 1 connections to " + file + "\n");
    const std::string text = readFile(file);
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    const std::string composer_path =
        ns.address() + "/" + host_name + ".host_cxt/SkyplanComposer0.rtc";
    EXPECT_NE(
        text.find("rts:activeConfigurationSet=\"default\" rts:instanceName=\"SkyplanComposer0\" "
                  "rts:pathUri=\"" +
                  composer_path + "\""),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<rts:ConfigurationData rts:name=\"Angle_B\" rts:data=\"-30\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("rts:portName=\"SkyplanComposer0.MultiCaptureDataIn\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("<rtsExt:Properties rtsExt:name=\"dataport.buffer.length\" "
                        "rtsExt:value=\"4\"/>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("status."), std::string::npos) << text;
    EXPECT_EQ(text.find("_ior"), std::string::npos) << text;

    composer->signal(SIGTERM);
    ASSERT_TRUE(composer->waitExit()) << composer->describe();
    composer = startComposer();
    ASSERT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "INACTIVE\n");

    CommandResult restore = rtctl({"restore", file});
    ASSERT_EQ(restore.exitCode, 0) << restore.describe();
    const std::string connection = "/" + ns.address() + "/" + host_name +
        ".host_cxt/Octograb0.rtc:Octograb0.MultiCaptureDataOut /" + composer_path +
        ":SkyplanComposer0.MultiCaptureDataIn";
    EXPECT_NE(restore.out.find("connected " + connection + "\n"), std::string::npos) << restore.out;
    EXPECT_NE(restore.out.find("/" + composer_path + ": configuration set default: 1 values set\n"),
              std::string::npos)
        << restore.out;
    EXPECT_NE(restore.out.find("/" + composer_path + ": activated\n"), std::string::npos)
        << restore.out;
    // The capture was as saved: nothing done there.
    EXPECT_EQ(restore.out.find("Octograb0: "), std::string::npos) << restore.out;
    EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "ACTIVE\n");
    EXPECT_EQ(rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out, "-30\n");
    std::string cat = rtctl({"cat", "SkyplanComposer0"}).out;
    EXPECT_NE(cat.find("dataport.buffer.length: 4"), std::string::npos) << cat;
    EXPECT_TRUE(receivedGrows()) << cat;

    // Everything exists now: a second restore changes nothing.
    CommandResult again = rtctl({"restore", file});
    ASSERT_EQ(again.exitCode, 0) << again.describe();
    EXPECT_EQ(again.out, "exists: " + connection + "\n");
    EXPECT_TRUE(capture->running()) << capture->describe();
}

TEST_F(SaveRestore, RestoreReportsWhatItCannotDoAndGoesOn)
{
    auto composer = startComposer();
    const std::string file =
        dir.write("system.txt",
                  "component\tMissing0\tACTIVE\tdefault\n"
                  "component\tSkyplanComposer0\tACTIVE\tdefault\n"
                  "conf\tSkyplanComposer0\tAngle_B\t-40\n"
                  "connection\tx\tMissing0:out\tSkyplanComposer0:MultiCaptureDataIn\n");
    CommandResult restore = rtctl({"restore", file});
    EXPECT_EQ(restore.exitCode, 1) << restore.describe();
    EXPECT_NE(
        restore.err.find("rtctl: restore: Missing0:out SkyplanComposer0:MultiCaptureDataIn: "),
        std::string::npos)
        << restore.err;
    EXPECT_NE(restore.err.find("rtctl: restore: Missing0: "), std::string::npos) << restore.err;
    EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "ACTIVE\n");
    EXPECT_EQ(rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out, "-40\n");

    CommandResult bad = rtctl({"restore", dir.write("bad.txt", "component\tA\n")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("bad.txt: 1: expected component"), std::string::npos) << bad.describe();
    EXPECT_EQ(rtctl({"restore", dir.file("none.txt")}).exitCode, 1);
}

} // namespace
} // namespace skyplan::test
