#include "manager/ManagerConfig.h"

#include "FreshWorkingDirectory.h"
#include "TempDir.h"

#include <coil/stringutil.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using RTC::CommandLine;

CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "prog");
    return RTC::parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(ManagerCommandLine, ReadsFileAndRepeatedOverrides)
{
    CommandLine line = parse({"-f", "my.conf", "-o", "corba.nameservers:127.0.0.1:5000", "-o",
                              "exec_cxt.periodic.rate:20", "-ORBtraceLevel", "5"});
    EXPECT_EQ(line.configFile, "my.conf");
    ASSERT_EQ(line.overrides.size(), 2u);
    // Only the first colon separates: the value keeps its own.
    EXPECT_EQ(line.overrides[0].first, "corba.nameservers");
    EXPECT_EQ(line.overrides[0].second, "127.0.0.1:5000");
    EXPECT_EQ(line.overrides[1].second, "20");
    EXPECT_EQ(line.orbOptions, (std::vector<std::string>{"-ORBtraceLevel", "5"}));
    EXPECT_TRUE(line.problems.empty());
}

TEST(ManagerCommandLine, BadArgumentsAreReportedNotFatal)
{
    struct Case {
        std::vector<const char*> args;
        const char* problem;
    } cases[] = {
        {{"-o", "nocolon"}, "expected key:value"},
        {{"-o", ":value"}, "expected key:value"},
        {{"-o"}, "needs a value"},
        {{"-f"}, "needs a value"},
        {{"stray"}, "unknown argument"},
    };
    for (const auto& c : cases) {
        CommandLine line = parse(c.args);
        ASSERT_EQ(line.problems.size(), 1u) << c.problem;
        EXPECT_NE(line.problems[0].find(c.problem), std::string::npos) << line.problems[0];
        EXPECT_TRUE(line.overrides.empty());
    }
}

TEST(ManagerConfig, DefaultsOfTheMiddleware)
{
    coil::Properties config = RTC::managerDefaults();
    EXPECT_EQ(config.getProperty("corba.nameservers"), "localhost");
    EXPECT_EQ(config.getProperty("naming.formats"), "%h.host_cxt/%n.rtc");
    EXPECT_EQ(config.getProperty("exec_cxt.periodic.rate"), "1000");
    EXPECT_TRUE(coil::toBool(config.getProperty("naming.enable"), "YES", "NO", true));
}

using ManagerConfigFiles = FreshWorkingDirectory;

TEST_F(ManagerConfigFiles, OverridesBeatTheFileWhichBeatsTheDefaults)
{
    m_dir->write("rtc.conf", "exec_cxt.periodic.rate: 20\nnaming.formats: from.file/%n.rtc\n");
    std::vector<std::string> problems;
    coil::Properties config =
        RTC::loadManagerConfig(parse({"-o", "naming.formats:from.command/%n.rtc"}), problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(config.getProperty("exec_cxt.periodic.rate"), "20");
    EXPECT_EQ(config.getProperty("naming.formats"), "from.command/%n.rtc");
    EXPECT_EQ(config.getProperty("corba.nameservers"), "localhost");
}

TEST_F(ManagerConfigFiles, GivenFileReplacesTheLocalRtcConf)
{
    m_dir->write("rtc.conf", "exec_cxt.periodic.rate: 20\n");
    std::string other = m_dir->write("other.conf", "logger.enable: NO\n");
    std::vector<std::string> problems;
    coil::Properties config = RTC::loadManagerConfig(parse({"-f", other.c_str()}), problems);
    EXPECT_EQ(config.getProperty("exec_cxt.periodic.rate"), "1000");
    EXPECT_EQ(config.getProperty("logger.enable"), "NO");
}

TEST_F(ManagerConfigFiles, MissingFileIsOneProblemAndDefaultsStay)
{
    std::vector<std::string> problems;
    coil::Properties config = RTC::loadManagerConfig(parse({"-f", "absent.conf"}), problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("absent.conf"), std::string::npos);
    EXPECT_EQ(config.getProperty("naming.formats"), "%h.host_cxt/%n.rtc");
}

TEST(ManagerConfig, OrbArguments)
{
    coil::Properties config = RTC::managerDefaults();
    config.setProperty("corba.endpoints", "127.0.0.1:, 127.0.0.1:4000;giop:unix:");
    config.setProperty("corba.args", "-ORBtraceLevel 10");
    EXPECT_EQ(RTC::orbArguments(config),
              (std::vector<std::string>{"-ORBendPoint", "giop:tcp:127.0.0.1:", "-ORBendPoint",
                                        "giop:tcp:127.0.0.1:4000", "-ORBendPoint", "giop:unix:",
                                        "-ORBgiopMaxMsgSize", "67108864", "-ORBtraceLevel", "10"}));
}

TEST(ManagerConfig, MessageSizeFallsBackToTheSafeDefault)
{
    const char* cases[][2] = {{"", "67108864"},
                              {"junk", "67108864"},
                              {"100", "67108864"},
                              {"-5", "67108864"},
                              {"134217728", "134217728"}};
    for (const auto& c : cases) {
        coil::Properties config = RTC::managerDefaults();
        config.setProperty("corba.giop_max_msg_size", c[0]);
        std::vector<std::string> args = RTC::orbArguments(config);
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[1], c[1]) << "setting \"" << c[0] << "\"";
    }
}

TEST(ManagerConfig, NameServiceLocations)
{
    coil::Properties config;
    config.setProperty("corba.nameservers",
                       "localhost, 127.0.0.1:5005,corbaloc:iiop:h:1/NameService,[::1]");
    EXPECT_EQ(RTC::nameServiceLocations(config),
              (std::vector<std::string>{"corbaloc:iiop:localhost:2809/NameService",
                                        "corbaloc:iiop:127.0.0.1:5005/NameService",
                                        "corbaloc:iiop:h:1/NameService",
                                        "corbaloc:iiop:[::1]:2809/NameService"}));
}

TEST(ManagerConfig, NamingFormats)
{
    const char* const spec[] = {"instance_name", "Probe0", "type_name", "Probe",
                                "category",      "Test",   "vendor",    "Skyplan",
                                "version",       "1.0",    ""};
    coil::Properties component(spec);
    struct Case {
        const char* format;
        std::vector<std::string> paths;
    } cases[] = {
        {"%h.host_cxt/%n.rtc", {"box.host_cxt/Probe0.rtc"}},
        {"%c.cat_cxt/%t/%n.rtc, %V_%v/%p.%M",
         {"Test.cat_cxt/Probe/Probe0.rtc", "Skyplan_1.0/42.mgr"}},
        {"100%%/%n.rtc", {"100%/Probe0.rtc"}},
        {"%x/%n.rtc%", {"%x/Probe0.rtc%"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RTC::namingPaths(c.format, component, "box", 42, "mgr"), c.paths) << c.format;
}

TEST(ManagerConfig, NamingPathSegments)
{
    using Parts = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(RTC::splitNamingPath("a.b.host_cxt/Probe0.rtc"),
              (Parts{{"a.b", "host_cxt"}, {"Probe0", "rtc"}}));
    EXPECT_EQ(RTC::splitNamingPath("/plain//x.rtc/"), (Parts{{"plain", ""}, {"x", "rtc"}}));
    EXPECT_TRUE(RTC::splitNamingPath("").empty());
}

TEST(ManagerConfig, ComponentPropertiesPrecedence)
{
    const char* const profile_spec[] = {"type_name",
                                        "Probe",
                                        "category",
                                        "Test",
                                        "conf.default.gain",
                                        "1",
                                        "conf.default.label",
                                        "profile",
                                        "conf.default.ratio",
                                        "0.5",
                                        ""};
    coil::Properties profile(profile_spec);
    const char* const file_spec[] = {
        "conf.default.gain", "5", "conf.default.label", "file", "exec_cxt.periodic.rate", "30", ""};
    coil::Properties file(file_spec);
    const char* const manager_spec[] = {"Test.Probe.exec_cxt.periodic.rate",
                                        "40",
                                        "Test.Probe0.conf.default.ratio",
                                        "0.75",
                                        "conf.default.label",
                                        "command",
                                        "Other.Probe.conf.default.gain",
                                        "99",
                                        ""};
    coil::Properties manager(manager_spec);

    coil::Properties merged = RTC::mergeComponentProperties(profile, file, manager, "Probe0");
    EXPECT_EQ(merged.getProperty("conf.default.gain"), "5");
    EXPECT_EQ(merged.getProperty("conf.default.label"), "command");
    EXPECT_EQ(merged.getProperty("conf.default.ratio"), "0.75");
    EXPECT_EQ(merged.getProperty("exec_cxt.periodic.rate"), "40");
    EXPECT_EQ(merged.getProperty("instance_name"), "Probe0");
    // The profile's keys keep their place at the front.
    EXPECT_EQ(merged.propertyNames()[0], "type_name");
}

TEST(ManagerConfig, ComponentConfigFileByInstanceThenType)
{
    const char* const profile_spec[] = {"type_name", "Probe", "category", "Test", ""};
    coil::Properties profile(profile_spec);
    coil::Properties manager;
    EXPECT_EQ(RTC::componentConfigFile(profile, manager, "Probe0"), "");
    manager.setProperty("Test.Probe.config_file", "probe.conf");
    EXPECT_EQ(RTC::componentConfigFile(profile, manager, "Probe0"), "probe.conf");
    manager.setProperty("Test.Probe0.config_file", " probe0.conf ");
    EXPECT_EQ(RTC::componentConfigFile(profile, manager, "Probe0"), "probe0.conf");
}

} // namespace

namespace {

TEST(ManagerConfig, PreConnectionsAndPreActivation)
{
    std::vector<std::string> problems;
    auto connections = RTC::parsePreConnections(
        "Octograb0.MultiCaptureDataOut:SkyplanComposer0.MultiCaptureDataIn(dataflow_type=push&"
        "dataport.subscription_type=new), A0.out : B0.in, broken, C0.x:D0.y(bad&flag=1",
        problems);
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0].outPort, "Octograb0.MultiCaptureDataOut");
    EXPECT_EQ(connections[0].inPort, "SkyplanComposer0.MultiCaptureDataIn");
    EXPECT_EQ(connections[0].properties.getProperty("dataport.dataflow_type"), "push");
    EXPECT_EQ(connections[0].properties.getProperty("dataport.subscription_type"), "new");
    EXPECT_EQ(connections[1].outPort, "A0.out");
    EXPECT_EQ(connections[1].inPort, "B0.in");
    EXPECT_TRUE(connections[1].properties.empty());
    EXPECT_EQ(problems.size(), 2u); // "broken" and the unbalanced entry

    EXPECT_EQ(RTC::parseNameList(" A0, ,B0 "), (std::vector<std::string>{"A0", "B0"}));
}

} // namespace
