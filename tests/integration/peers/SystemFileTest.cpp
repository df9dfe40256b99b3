// System files across real processes: two composers of one instance name,
// one under another naming format and one in a second host's context,
// saved, changed and restored by path; rtctl up waiting for what a file
// needs; and rtctl up --watch rewiring a composer killed and started again.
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

std::string hostName()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

class SystemFile : public ::testing::Test {
protected:
    std::unique_ptr<Process> start(const char* binary, const char* instance,
                                   std::vector<std::string> options, const std::string& log = "")
    {
        std::vector<std::string> args = ns.componentArgs();
        options.insert(options.end(), {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:100"});
        for (const auto& option : options)
            args.insert(args.end(), {"-o", option});
        ProcessOptions process_options;
        process_options.logName = log;
        process_options.workDir = dir.path();
        auto process = std::make_unique<Process>(binPath(binary), args, process_options);
        EXPECT_TRUE(process->waitForOutput(std::string("[rtm] ") + instance + " created"))
            << process->describe();
        return process;
    }
    std::unique_ptr<Process> startCapture()
    {
        return start("OctograbComp", "Octograb0",
                     {"camera.sdk.rig:" SKYPLAN_SOURCE_DIR "/conf/demo/rig-scene.txt"});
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
    std::string path(const std::string& name_path) { return "/" + ns.address() + "/" + name_path; }
    // status.received of the connection on port, -1 when there is none.
    long received(const std::string& component)
    {
        std::smatch match;
        std::string cat = rtctl({"cat", component}).out;
        if (!std::regex_search(cat, match, std::regex("status\\.received: ([0-9]+)")))
            return -1;
        return std::stol(match[1]);
    }

    NamingService ns;
    TempDir dir{"system-file"};
    const std::string host = hostName();
};

TEST_F(SystemFile, TwoComposersOfOneNameAreSavedAndRestoredByPath)
{
    auto capture = startCapture();
    auto first = start("SkyplanComposerComp", "SkyplanComposer0",
                       {"naming.formats:%h.host_cxt/skyplan/%n.rtc"}, "first");
    auto second = start("SkyplanComposerComp", "SkyplanComposer0",
                        {"naming.formats:secondhost.host_cxt/%n.rtc"}, "second");
    const std::string a = path(host + ".host_cxt/skyplan/SkyplanComposer0.rtc");
    const std::string b = path("secondhost.host_cxt/SkyplanComposer0.rtc");
    const std::string cap = path(host + ".host_cxt/Octograb0.rtc");

    // A short name that matches both is refused with both listed, by every verb.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"state", "SkyplanComposer0"},
          {"conf", "SkyplanComposer0", "get", "Angle_B"},
          {"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"}}) {
        CommandResult r = rtctl(args);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_NE(r.err.find("ambiguous"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(a), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(b), std::string::npos) << r.err;
    }

    ok({"connect", cap + ":MultiCaptureDataOut", a + ":MultiCaptureDataIn", "--property",
        "dataport.buffer.length=4"});
    ok({"connect", "Octograb0:MultiCaptureDataOut", b + ":MultiCaptureDataIn"});
    ok({"conf", a, "set", "Angle_B", "-30"});
    ok({"conf", b, "set", "Angle_B", "-40"});
    ok({"activate", "Octograb0"});
    ok({"activate", a});
    const std::string file = dir.file("system.xml");
    CommandResult save = rtctl({"save", file, "--call",
                                "Octograb0:NM33CameraControlServ NM33CaptureTrigger "
                                "ReqNM33CaptureTrigger 1"});
    ASSERT_EQ(save.exitCode, 0) << save.describe();
    EXPECT_EQ(save.out, "saved 3 components and 2 connections to " + file + "\n");
    const std::string text = readFile(file);
    EXPECT_NE(text.find("rts:pathUri=\"" + a.substr(1) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("rts:pathUri=\"" + b.substr(1) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("rtsExt:value=\"" + b.substr(1) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("rtsExt:value=\"" + cap.substr(1) +
                        ":NM33CameraControlServ NM33CaptureTrigger ReqNM33CaptureTrigger 1\""),
              std::string::npos)
        << text;

    // Everything undone, values changed.
    ok({"disconnect", cap + ":MultiCaptureDataOut", a + ":MultiCaptureDataIn"});
    ok({"disconnect", cap + ":MultiCaptureDataOut", b + ":MultiCaptureDataIn"});
    ok({"conf", a, "set", "Angle_B", "0"});
    ok({"conf", b, "set", "Angle_B", "0"});
    ok({"deactivate", a});
    ok({"deactivate", cap});

    CommandResult restore = rtctl({"restore", file});
    ASSERT_EQ(restore.exitCode, 0) << restore.describe();
    EXPECT_NE(restore.out.find("connected " + cap + ":Octograb0.MultiCaptureDataOut " + a +
                               ":SkyplanComposer0.MultiCaptureDataIn\n"),
              std::string::npos)
        << restore.out;
    EXPECT_NE(restore.out.find(a + ": activated\n"), std::string::npos) << restore.out;
    EXPECT_EQ(rtctl({"conf", a, "get", "Angle_B"}).out, "-30\n");
    EXPECT_EQ(rtctl({"conf", b, "get", "Angle_B"}).out, "-40\n");
    EXPECT_EQ(rtctl({"state", a}).out, "ACTIVE\n");
    EXPECT_EQ(rtctl({"state", b}).out, "INACTIVE\n");
    EXPECT_EQ(rtctl({"state", cap}).out, "ACTIVE\n");
    EXPECT_NE(rtctl({"cat", a}).out.find("dataport.buffer.length: 4"), std::string::npos);
    EXPECT_NE(rtctl({"cat", b}).out.find("Octograb0.MultiCaptureDataOut"), std::string::npos);
    // The trigger call was made: the composer that is active receives.
    long before = received(a);
    bool grows = false;
    for (int i = 0; i < 100 && !grows; ++i) {
        std::this_thread::sleep_for(100ms);
        grows = before >= 0 && received(a) > before + 5;
    }
    EXPECT_TRUE(grows) << rtctl({"cat", a}).out;

    // A second restore finds both connections and only makes the call again.
    CommandResult again = rtctl({"restore", file});
    ASSERT_EQ(again.exitCode, 0) << again.describe();
    EXPECT_EQ(std::count(again.out.begin(), again.out.end(), '\n'), 3) << again.out;
    EXPECT_EQ(again.out.find("connected"), std::string::npos) << again.out;
}

TEST_F(SystemFile, RestoreNamesWhatItCannotRestoreAndRestoresTheRest)
{
    auto composer = start("SkyplanComposerComp", "SkyplanComposer0", {});
    const std::string here = ns.address() + "/" + host + ".host_cxt/SkyplanComposer0.rtc";
    const std::string gone = ns.address() + "/" + host + ".host_cxt/Gone0.rtc";
    const std::string file = dir.write(
        "partial.xml",
        "<?xml version=\"1.0\"?>\n"
        "<rts:RtsProfile xmlns:rts=\"http://www.openrtp.org/namespaces/rts\" "
        "xmlns:rtsExt=\"http://www.openrtp.org/namespaces/rts_ext\" rts:id=\"t\">\n"
        "<rts:Components rts:pathUri=\"" +
            gone +
            "\" rts:instanceName=\"Gone0\" rts:id=\"g\"/>\n"
            "<rts:Components rts:pathUri=\"" +
            here +
            "\" rts:instanceName=\"SkyplanComposer0\" "
            "rts:id=\"c\" rts:activeConfigurationSet=\"default\">\n"
            "<rts:ConfigurationSets rts:id=\"default\"><rts:ConfigurationData rts:name=\"Angle_B\" "
            "rts:data=\"-40\"/></rts:ConfigurationSets></rts:Components>\n"
            "<rts:Activation><rts:Targets rts:sequence=\"0\"><rts:TargetComponent "
            "rts:instanceName=\"Gone0\" rts:componentId=\"g\"/></rts:Targets>"
            "<rts:Targets rts:sequence=\"1\"><rts:TargetComponent "
            "rts:instanceName=\"SkyplanComposer0\" "
            "rts:componentId=\"c\"/></rts:Targets></rts:Activation>\n"
            "</rts:RtsProfile>\n");
    CommandResult restore = rtctl({"restore", file});
    EXPECT_EQ(restore.exitCode, 1) << restore.describe();
    EXPECT_NE(restore.err.find("rtctl: restore: /" + gone + ": configuration: no component"),
              std::string::npos)
        << restore.err;
    EXPECT_NE(restore.err.find("rtctl: restore: /" + gone + ": no component"), std::string::npos)
        << restore.err;
    EXPECT_EQ(std::count(restore.err.begin(), restore.err.end(), '\n'), 2) << restore.err;
    EXPECT_EQ(rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out, "-40\n");
    EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "ACTIVE\n");

    // up waits for the required one, not for one marked not required.
    std::string optional = readFile(file);
    optional.replace(optional.find("rts:id=\"g\"/>"), 12,
                     "rts:id=\"g\" rts:isRequired=\"false\"/>");
    const std::string optional_file = dir.write("optional.xml", optional);
    CommandResult waited = rtctl({"up", file, "--timeout", "1"});
    EXPECT_EQ(waited.exitCode, 1) << waited.describe();
    EXPECT_NE(waited.err.find("rtctl: up: not registered after 1 s: /" + gone + "\n"),
              std::string::npos)
        << waited.err;
    CommandResult not_required = rtctl({"up", optional_file, "--timeout", "1"});
    EXPECT_EQ(not_required.err.find("not registered after"), std::string::npos)
        << not_required.describe();
    EXPECT_NE(not_required.out.find("/" + gone + ": not registered (not required)"),
              std::string::npos)
        << not_required.out;
}

TEST_F(SystemFile, UpWatchRewiresAComposerKilledAndStartedAgain)
{
    auto capture = startCapture();
    auto composer = start("SkyplanComposerComp", "SkyplanComposer0", {}, "composer");
    auto reader = start("StandinInPortComp", "StandinInPort0", {}, "reader");
    ok({"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"});
    ok({"connect", "SkyplanComposer0:SkyplanDataOut", "StandinInPort0:imageIn"});
    ok({"conf", "SkyplanComposer0", "set", "Angle_B", "-30"});
    for (const char* name : {"Octograb0", "SkyplanComposer0", "StandinInPort0"})
        ok({"activate", name});
    const std::string file = dir.file("system.xml");
    ok({"save", file, "--call",
        "Octograb0:NM33CameraControlServ NM33CaptureTrigger ReqNM33CaptureTrigger 1", "--call",
        "SkyplanComposer0:SkyplanControlServ SkyplanComposeMode SetSkyplanComposeMode 1", "--call",
        "SkyplanComposer0:SkyplanControlServ SkyplanCaptureTrigger ReqSkyplanCaptureTrigger 1"});

    Process up(binPath("rtctl"), {"--ns", ns.address(), "up", file, "--watch"},
               ProcessOptions{{}, "", "up"});
    ASSERT_TRUE(up.waitForOutput("watching 3 components and 2 connections")) << up.describe();
    ASSERT_TRUE(reader->waitForOutput(" records", 20s)) << reader->describe();

    composer->signal(SIGKILL);
    ASSERT_TRUE(composer->waitExit());
    ASSERT_TRUE(up.waitForOutput("SkyplanComposer0.rtc: does not answer")) << up.describe();
    const int read_before = reader->count(" records");
    composer = start("SkyplanComposerComp", "SkyplanComposer0", {}, "composer-again");
    ASSERT_TRUE(up.waitForOutput("SkyplanComposer0.rtc: a new object")) << up.describe();
    // Composites arrive again, with no other action than the watcher's.
    EXPECT_TRUE(reader->waitForCount(" records", read_before + 5, 20s)) << reader->describe();
    EXPECT_EQ(rtctl({"conf", "SkyplanComposer0", "get", "Angle_B"}).out, "-30\n");
    EXPECT_EQ(rtctl({"state", "SkyplanComposer0"}).out, "ACTIVE\n");
    // Only the composer's part was applied again.
    EXPECT_EQ(up.count("Octograb0.rtc: activated"), 0) << up.describe();

    ASSERT_TRUE(up.signal(SIGTERM));
    ASSERT_TRUE(up.waitExit()) << up.describe();
    EXPECT_EQ(up.exitCode(), 0) << up.describe();
    EXPECT_TRUE(up.waitForOutput("up: stopped")) << up.describe();
    EXPECT_TRUE(capture->running()) << capture->describe();
}

TEST_F(SystemFile, UpWatchWiresAComponentThatAppearsAfterTheTimeout)
{
    auto composer = start("SkyplanComposerComp", "SkyplanComposer0", {}, "composer");
    auto reader = start("StandinInPortComp", "StandinInPort0", {}, "reader");
    ok({"connect", "SkyplanComposer0:SkyplanDataOut", "StandinInPort0:imageIn"});
    ok({"activate", "StandinInPort0"});
    const std::string file = dir.file("system.xml");
    ok({"save", file});
    reader->signal(SIGTERM);
    ASSERT_TRUE(reader->waitExit()) << reader->describe();

    Process up(binPath("rtctl"), {"--ns", ns.address(), "up", file, "--watch", "--timeout", "1"},
               ProcessOptions{{}, "", "up-late"});
    ASSERT_TRUE(up.waitForOutput("not registered after 1 s: ")) << up.describe();
    ASSERT_TRUE(up.waitForOutput("watching 2 components")) << up.describe();
    reader = start("StandinInPortComp", "StandinInPort0", {}, "reader-again");
    ASSERT_TRUE(up.waitForOutput("StandinInPort0.rtc: registered; applying")) << up.describe();
    ASSERT_TRUE(up.waitForOutput("StandinInPort0.rtc: activated")) << up.describe();
    EXPECT_EQ(up.count("not registered after"), 1) << up.describe();
    EXPECT_EQ(rtctl({"state", "StandinInPort0"}).out, "ACTIVE\n");
    EXPECT_NE(rtctl({"cat", "StandinInPort0"}).out.find("Connection: "), std::string::npos);
    ASSERT_TRUE(up.signal(SIGTERM));
    ASSERT_TRUE(up.waitExit()) << up.describe();
    EXPECT_EQ(up.exitCode(), 0) << up.describe();
}

} // namespace
} // namespace skyplan::test
