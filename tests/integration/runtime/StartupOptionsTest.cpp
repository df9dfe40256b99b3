// The middleware's options and rtc.conf keys on real processes: -h, options
// honoured or refused with one line (the program starts either way), the
// endpoint keys, the configuration search from another folder, and the
// runtime's log file.
#include "ProbeHarness.h"

#include "TempDir.h"

#include <filesystem>
#include <thread>

namespace skyplan::test {
namespace {

TEST(StartupOptions, HelpPrintsOptionsAndKeysAndEnds)
{
    for (const char* program :
         {"OctograbComp", "SkyplanComposerComp", "SkyplanImageViewerComp", "rtm_probe"}) {
        CommandResult help = runProgram(binPath(program), {"-h"});
        EXPECT_EQ(help.exitCode, 0) << help.describe();
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program + " [options]", 0), 0u)
            << help.describe();
        for (const char* item :
             {"-f FILE", "-p PORT", "RTC_MANAGER_CONFIG", "corba.endpoints", "logger.file_name"})
            EXPECT_NE(help.out.find(item), std::string::npos) << program << " lacks " << item;
        EXPECT_EQ(help.err, "") << help.describe();
    }
    CommandResult long_help = runProgram(binPath("rtm_probe"), {"--help"});
    EXPECT_EQ(long_help.exitCode, 0) << long_help.describe();
    EXPECT_NE(long_help.out.find("Usage: rtm_probe"), std::string::npos) << long_help.describe();
}

// Arguments without probeArgs' endpoint, so each case sets its own.
std::vector<std::string> bareArgs(const NamingService& ns, const std::vector<std::string>& extra)
{
    std::vector<std::string> args = ns.componentArgs();
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(StartupOptions, EachOptionOrKeyIsHonouredOrRefusedAndTheProgramStarts)
{
    NamingService ns;
    const int p1 = freeLoopbackPort();
    int p2 = freeLoopbackPort();
    while (p2 == p1)
        p2 = freeLoopbackPort();
    const std::string port1 = std::to_string(p1), port2 = std::to_string(p2);
    TempDir dir("startup-options");
    const std::string misspelt =
        dir.write("misspelt.conf", "corba.endpoints: 127.0.0.1:\n\nnamig.formats: %n.rtc\n");
    struct Case {
        std::vector<std::string> args;
        std::string line; // the runtime's line about it, "" for none
        int listening; // a loopback port the ORB must listen on, 0 for none checked
        int not_listening;
    } cases[] = {
        {{"-a", "-o", "corba.endpoints:127.0.0.1:"}, "", 0, 0},
        {{"-d", "-o", "corba.endpoints:127.0.0.1:"}, "-d: a master manager is not supported", 0, 0},
        {{"-l", "Foo.so:FooInit", "-o", "corba.endpoints:127.0.0.1:"},
         "-l Foo.so:FooInit: loading modules is not supported",
         0,
         0},
        {{"-o", "corba.endpoints:127.0.0.1:", "-p", port1}, "", p1, 0},
        {{"-o", "corba.endpoint:127.0.0.1:" + port1}, "", p1, 0},
        {{"-o", "corba.endpoint:127.0.0.1:" + port1, "-o", "corba.endpoints:127.0.0.1:" + port2},
         "",
         p2,
         p1},
        {{"-o", "corba.endpoints:127.0.0.1:", "-o", "manager.is_master:YES"},
         "-o: manager.is_master is not supported",
         0,
         0},
        {{"-f", misspelt},
         misspelt + ":3: unknown key \"namig.formats\" ignored (nearest known key: naming.formats)",
         0,
         0},
        {{"-o", "corba.endpoints:127.0.0.1:", "-o", "naming.enable:maybe"},
         "-o: naming.enable \"maybe\" is not YES or NO; using the default",
         0,
         0},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const auto& arg : c.args)
            what += arg + " ";
        auto probe = startProbe(bareArgs(ns, c.args));
        if (c.line.empty())
            EXPECT_EQ(probe->stderrText().find("supported"), std::string::npos)
                << what << probe->describe();
        else
            EXPECT_EQ(probe->count(c.line), 1) << what << probe->describe();
        if (c.listening != 0) {
            EXPECT_TRUE(acceptsConnections(c.listening)) << what;
        }
        if (c.not_listening != 0) {
            EXPECT_FALSE(acceptsConnections(c.not_listening)) << what;
        }
        CommandResult state = runRtctl(ns.address(), {"state", "RuntimeProbe0"});
        EXPECT_EQ(state.exitCode, 0) << what << state.describe();
        probe->signal(SIGTERM);
        EXPECT_TRUE(probe->waitExit()) << probe->describe();
    }
}

TEST(StartupOptions, ProgramStartedFromAnotherFolderFindsItsFiles)
{
    // rtc.conf and the component's file live in one folder; the program runs
    // in another, finding rtc.conf by -f or $RTC_MANAGER_CONFIG and the
    // component's file beside rtc.conf.
    NamingService ns;
    TempDir conf("startup-conf");
    TempDir elsewhere("startup-elsewhere");
    const std::string rtc_conf = conf.write(
        "rtc.conf", "corba.endpoints: 127.0.0.1:\nTest.RuntimeProbe.config_file: probe.conf\n");
    conf.write("probe.conf", "conf.default.gain: 7\n");
    struct Case {
        const char* how;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
    } cases[] = {
        {"-f", {"-f", rtc_conf}, {}},
        {"RTC_MANAGER_CONFIG", {}, {{"RTC_MANAGER_CONFIG", rtc_conf}}},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.workDir = elsewhere.path();
        options.env = c.env;
        auto probe = startProbe(bareArgs(ns, c.args), options);
        EXPECT_TRUE(probe->waitForOutput("RuntimeProbe0 onInitialize gain=7"))
            << c.how << probe->describe();
        CommandResult get = runRtctl(ns.address(), {"conf", "RuntimeProbe0", "get", "gain"});
        EXPECT_EQ(get.exitCode, 0) << get.describe();
        EXPECT_EQ(get.out, "7\n") << c.how << get.describe();
        probe->signal(SIGTERM);
        EXPECT_TRUE(probe->waitExit()) << probe->describe();
    }
}

TEST(StartupOptions, LogFileNamedByProcessIdTakesTheRuntimesLines)
{
    NamingService ns;
    TempDir dir("startup-log");
    ProcessOptions options;
    options.workDir = dir.path();
    Process probe(
        binPath("rtm_probe"),
        probeArgs(
            ns, {"-o", "logger.file_name:rtc%p.log", "-o", "logger.date_format:%Y-%m-%d %H:%M:%S"}),
        options);
    ASSERT_TRUE(probe.waitForOutput("RuntimeProbe0 onInitialize")) << probe.describe();
    const std::string log_file = dir.file("rtc" + std::to_string(probe.pid()) + ".log");
    std::string text;
    for (int i = 0; i < 100 && text.find("[rtm] RuntimeProbe0 created") == std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        text = std::filesystem::exists(log_file) ? readFile(log_file) : "";
    }
    EXPECT_NE(text.find("[rtm] RuntimeProbe0 created"), std::string::npos) << text;
    EXPECT_EQ(text.find("20"), 0u) << text; // the date comes first
    EXPECT_EQ(probe.stderrText().find("[rtm]"), std::string::npos) << probe.describe();
    // The component's own lines stay on standard output.
    EXPECT_NE(probe.stdoutText().find("[probe] RuntimeProbe0 onInitialize"), std::string::npos)
        << probe.describe();
}

} // namespace
} // namespace skyplan::test
