// Names in the naming service: the default and a custom format, unbinding
// at SIGINT/SIGTERM, a naming service that cannot be reached, two programs
// side by side, max_instance, names that come back (naming.update.*).
#include "ProbeHarness.h"

#include "TempDir.h"

#include <csignal>
#include <thread>

namespace skyplan::test {
namespace {

std::string listContext(const NamingService& ns, const std::string& context)
{
    CommandResult r = context.empty() ? runNameclt(ns.address(), {"list"})
                                      : runNameclt(ns.address(), {"list", context});
    return r.out + r.err;
}

TEST(Naming, DefaultFormatBindsAndSignalsUnbindAndExitZero)
{
    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
        NamingService ns;
        auto probe = startProbe(probeArgs(ns));
        const std::string host_context = hostName() + ".host_cxt";
        EXPECT_NE(listContext(ns, "").find(host_context), std::string::npos);
        EXPECT_NE(listContext(ns, host_context).find("RuntimeProbe0.rtc"), std::string::npos);

        ASSERT_TRUE(probe->signal(signal_number));
        ASSERT_TRUE(probe->waitExit()) << probe->describe();
        EXPECT_EQ(probe->exitCode(), 0) << probe->describe();
        EXPECT_EQ(probe->count("RuntimeProbe0 onFinalize"), 1) << probe->describe();
        EXPECT_EQ(listContext(ns, host_context).find("RuntimeProbe0.rtc"), std::string::npos);
    }
}

TEST(Naming, CustomFormatsBindEveryPath)
{
    NamingService ns;
    auto probe =
        startProbe(probeArgs(ns, {"-o", "naming.formats:skyplan.ctx/%t/%n.rtc, flat_%n.rtc"}));
    EXPECT_NE(listContext(ns, "skyplan.ctx/RuntimeProbe").find("RuntimeProbe0.rtc"),
              std::string::npos);
    EXPECT_NE(listContext(ns, "").find("flat_RuntimeProbe0.rtc"), std::string::npos);
    // rtctl finds the nested one by a full path, and the short name is not ambiguous.
    CommandResult full =
        runRtctl(ns.address(),
                 {"state", "/" + ns.address() + "/skyplan.ctx/RuntimeProbe/RuntimeProbe0.rtc"});
    EXPECT_EQ(full.out, "INACTIVE\n") << full.describe();
    CommandResult short_name = runRtctl(ns.address(), {"state", "RuntimeProbe0"});
    EXPECT_EQ(short_name.out, "INACTIVE\n") << short_name.describe();
}

TEST(Naming, UnreachableNamingServiceLeavesTheComponentRunning)
{
    TempDir dir("no-naming");
    std::string ior_file = dir.file("probe.ior");
    int dead_port = freeLoopbackPort();
    auto probe = std::make_unique<Process>(
        binPath("rtm_probe"),
        std::vector<std::string>{"-o", "corba.nameservers:127.0.0.1:" + std::to_string(dead_port),
                                 "-o", "corba.endpoints:127.0.0.1:", "-o",
                                 "manager.ior_file:" + ior_file, "-o",
                                 "naming.formats:%h.host_cxt/%n.rtc,other/%n.rtc"});
    ASSERT_TRUE(probe->waitForOutput("[rtm] RuntimeProbe0 created")) << probe->describe();
    // One line, though two names were to be bound there.
    EXPECT_EQ(linesContaining(probe->stderrText(), "cannot be reached"), 1) << probe->describe();
    EXPECT_TRUE(probe->running());
    EXPECT_EQ(readFile(ior_file).compare(0, 4, "IOR:"), 0);
    ASSERT_TRUE(probe->signal(SIGTERM));
    ASSERT_TRUE(probe->waitExit()) << probe->describe();
    EXPECT_EQ(probe->exitCode(), 0);
}

TEST(Naming, LoggerDisabledKeepsOnlyErrorLines)
{
    TempDir dir("quiet");
    std::string ior_file = dir.file("probe.ior");
    Process probe(binPath("rtm_probe"),
                  {"-o", "corba.nameservers:127.0.0.1:" + std::to_string(freeLoopbackPort()), "-o",
                   "corba.endpoints:127.0.0.1:", "-o", "logger.enable:NO", "-o",
                   "manager.ior_file:" + ior_file});
    // The IOR file is written after the names were tried.
    ASSERT_TRUE(probe.waitForOutput("RuntimeProbe0 onStartup")) << probe.describe();
    for (int i = 0; i < 500 && readFile(ior_file).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(readFile(ior_file).empty());
    std::string err = probe.stderrText();
    EXPECT_EQ(err.find("created"), std::string::npos) << err;
    EXPECT_EQ(linesContaining(err, "cannot be reached"), 1) << err;
}

TEST(Naming, TwoProgramsListedAndDrivenSideBySide)
{
    NamingService ns;
    auto first = startProbe(probeArgs(ns));
    auto second = std::make_unique<Process>(binPath("rtm_probe_other"), probeArgs(ns));
    ASSERT_TRUE(second->waitForOutput("[rtm] OtherProbe0 created")) << second->describe();

    CommandResult ls = runRtctl(ns.address(), {"ls"});
    ASSERT_EQ(ls.exitCode, 0) << ls.describe();
    const std::string prefix = "/" + ns.address() + "/" + hostName() + ".host_cxt/";
    EXPECT_NE(ls.out.find(prefix + "RuntimeProbe0.rtc INACTIVE\n"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find(prefix + "OtherProbe0.rtc INACTIVE\n"), std::string::npos) << ls.out;
    std::string names = listContext(ns, hostName() + ".host_cxt");
    EXPECT_NE(names.find("RuntimeProbe0.rtc"), std::string::npos) << names;
    EXPECT_NE(names.find("OtherProbe0.rtc"), std::string::npos) << names;

    // State change and configuration change on one, a service call on the other.
    ASSERT_EQ(runRtctl(ns.address(), {"activate", "OtherProbe0"}).exitCode, 0);
    ASSERT_EQ(runRtctl(ns.address(), {"conf", "OtherProbe0", "set", "gain", "3"}).exitCode, 0);
    EXPECT_TRUE(second->waitForOutput("OtherProbe0 cycle gain=3")) << second->describe();
    ASSERT_EQ(runRtctl(ns.address(),
                       {"call", "RuntimeProbe0:ProbeControl", "probe", "SetFailMode", "3", "--idl",
                        kProbeIdl})
                  .exitCode,
              0);
    EXPECT_EQ(
        runRtctl(ns.address(),
                 {"call", "RuntimeProbe0:ProbeControl", "probe", "GetFailMode", "--idl", kProbeIdl})
            .out,
        "3\n");

    ls = runRtctl(ns.address(), {"ls"});
    EXPECT_NE(ls.out.find(prefix + "RuntimeProbe0.rtc INACTIVE\n"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find(prefix + "OtherProbe0.rtc ACTIVE\n"), std::string::npos) << ls.out;
    EXPECT_EQ(first->count("onActivated"), 0);
}

TEST(Naming, MaxInstanceLimitsCreation)
{
    NamingService ns;
    ProcessOptions limited;
    limited.env = {{"RTM_PROBE_INSTANCES", "2"}, {"RTM_PROBE_MAX", "1"}};
    auto one = startProbe(probeArgs(ns), limited);
    ASSERT_TRUE(one->waitForOutput("Component create failed.")) << one->describe();
    EXPECT_NE(one->stderrText().find("RuntimeProbe allows 1 instance"), std::string::npos)
        << one->describe();
    one->signal(SIGTERM);
    ASSERT_TRUE(one->waitExit());

    ProcessOptions two_allowed;
    two_allowed.env = {{"RTM_PROBE_INSTANCES", "2"}, {"RTM_PROBE_MAX", "2"}};
    auto two = startProbe(probeArgs(ns), two_allowed, "RuntimeProbe1");
    EXPECT_EQ(two->count("Component create failed."), 0);
    EXPECT_EQ(runRtctl(ns.address(), {"state", "RuntimeProbe1"}).out, "INACTIVE\n");
}

// Polls rtctl until the instance answers by name (true) or timeout passes.
bool reachableByName(const NamingService& ns, const std::string& instance,
                     std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (runRtctl(ns.address(), {"state", instance}, 5s).exitCode == 0)
            return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

TEST(NamingUpdate, NameLostWhileTheServiceStaysUpComesBackOnlyWithRebind)
{
    struct Case {
        const char* rebind;
        bool comesBack;
    };
    for (const Case& c : {Case{"YES", true}, Case{"NO", false}}) {
        SCOPED_TRACE(std::string("naming.update.rebind ") + c.rebind);
        NamingService ns;
        auto probe = startProbe(probeArgs(ns,
                                          {"-o", "naming.update.interval:0.5", "-o",
                                           std::string("naming.update.rebind:") + c.rebind}));
        const std::string path = hostName() + ".host_cxt/RuntimeProbe0.rtc";
        ASSERT_EQ(runNameclt(ns.address(), {"unbind", path}).exitCode, 0);
        // Three intervals and more: long enough for a check to repair it.
        EXPECT_EQ(reachableByName(ns, "RuntimeProbe0", 2500ms), c.comesBack) << probe->describe();
        EXPECT_EQ(probe->count("RuntimeProbe0 registered again as " + path), c.comesBack ? 1 : 0)
            << probe->describe();
    }
}

TEST(NamingUpdate, NamingServiceStartedLateOrRestartedGetsTheNamesWithoutRebind)
{
    NamingService ns;
    ns.stop();
    auto probe = std::make_unique<Process>(
        binPath("rtm_probe"),
        probeArgs(ns, {"-o", "naming.update.interval:0.5", "-o", "naming.update.rebind:NO"}));
    ASSERT_TRUE(probe->waitForOutput("cannot be reached")) << probe->describe();
    ASSERT_TRUE(probe->waitForOutput("[rtm] RuntimeProbe0 created")) << probe->describe();
    ns.restartEmpty();
    EXPECT_TRUE(reachableByName(ns, "RuntimeProbe0", 2500ms)) << probe->describe();
    EXPECT_EQ(probe->count("RuntimeProbe0 registered again as"), 1) << probe->describe();

    // Down for a few checks, then back empty: the checks saw it gone.
    ns.stop();
    std::this_thread::sleep_for(1500ms);
    ns.restartEmpty();
    EXPECT_TRUE(reachableByName(ns, "RuntimeProbe0", 2500ms)) << probe->describe();
    EXPECT_EQ(probe->count("RuntimeProbe0 registered again as"), 2) << probe->describe();
}

TEST(NamingUpdate, BadIntervalGivesOneLineAndDisabledChecksLeaveALostName)
{
    NamingService ns;
    auto probe = startProbe(
        probeArgs(ns, {"-o", "naming.update.interval:0", "-o", "naming.update.enable:NO"}));
    EXPECT_EQ(
        linesContaining(
            probe->stderrText(),
            "naming.update.interval \"0\" is not a number of seconds from 0.1 to 3600; using 10 s"),
        1)
        << probe->describe();
    ns.restartEmpty();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(reachableByName(ns, "RuntimeProbe0", 0ms));
}

} // namespace
} // namespace skyplan::test
