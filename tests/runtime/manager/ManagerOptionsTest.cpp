// The middleware's command-line options, where rtc.conf is looked for, the
// endpoint keys and files named relative to rtc.conf.
#include "manager/ManagerConfig.h"

#include "FreshWorkingDirectory.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

RTC::CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "prog");
    return RTC::parseCommandLine(static_cast<int>(args.size()), args.data());
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST(ManagerOptions, EachOptionIsHonouredOrRefusedWithOneLine)
{
    struct Case {
        std::vector<const char*> args;
        const char* line; // the one problem line, "" when the option is honoured silently
        std::string port;
        bool help;
    } cases[] = {
        {{"-a"}, "", "", false},
        {{"-p", "2810"}, "", "2810", false},
        {{"-h"}, "", "", true},
        {{"--help"}, "", "", true},
        {{"-d"}, "-d: a master manager is not supported", "", false},
        {{"-l", "Foo.so"}, "-l Foo.so: loading modules is not supported", "", false},
        {{"-p", "0"}, "expected a port number", "", false},
        {{"-p", "80x"}, "expected a port number", "", false},
        {{"-p"}, "-p needs a value", "", false},
        {{"-l"}, "-l needs a value", "", false},
        {{"-x"}, "ignoring unknown argument \"-x\"", "", false},
    };
    for (const auto& c : cases) {
        RTC::CommandLine line = parse(c.args);
        const std::string what =
            c.args[0] + std::string(c.args.size() > 1 ? std::string(" ") + c.args[1] : "");
        if (*c.line == '\0') {
            EXPECT_TRUE(line.problems.empty()) << what << ": " << joined(line.problems);
        } else {
            ASSERT_EQ(line.problems.size(), 1u) << what << ": " << joined(line.problems);
            EXPECT_NE(line.problems[0].find(c.line), std::string::npos) << line.problems[0];
        }
        EXPECT_EQ(line.port, c.port) << what;
        EXPECT_EQ(line.help, c.help) << what;
    }
}

TEST(ManagerOptions, HelpListsTheOptionsAndTheMainKeys)
{
    const std::string text = RTC::usageText("OctograbComp");
    EXPECT_EQ(text.rfind("Usage: OctograbComp [options]", 0), 0u) << text;
    for (const char* item :
         {"-f FILE", "-o KEY:VALUE", "-p PORT", "-a ", "-d, -l MODULE", "-h, --help",
          "RTC_MANAGER_CONFIG", "/usr/local/etc/rtc/rtc.conf", "corba.nameservers",
          "corba.endpoints", "corba.endpoint ", "naming.formats", "exec_cxt.periodic.rate",
          "logger.log_level", "logger.file_name", "logger.date_format", "config_file"})
        EXPECT_NE(text.find(item), std::string::npos) << item;
}

using ConfigSearch = FreshWorkingDirectory;

TEST_F(ConfigSearch, FirstExistingFileInTheMiddlewaresOrder)
{
    // Each place names itself in manager.name; the first one present wins.
    const std::vector<std::string> places = {"given.conf", "env.conf", "rtc.conf", "sys1.conf",
                                             "sys2.conf"};
    const std::vector<std::string> system = {m_dir->file("sys1.conf"), m_dir->file("sys2.conf")};
    struct Case {
        std::vector<std::string> present;
        bool with_f, with_env;
        const char* expected; // manager.name read, "manager" for the defaults
        std::size_t problems;
    } cases[] = {
        {{"given.conf", "env.conf", "rtc.conf", "sys1.conf"}, true, true, "given.conf", 0},
        {{"env.conf", "rtc.conf", "sys1.conf"}, false, true, "env.conf", 0},
        {{"rtc.conf", "sys1.conf"}, false, false, "rtc.conf", 0},
        {{"sys1.conf", "sys2.conf"}, false, false, "sys1.conf", 0},
        {{"sys2.conf"}, false, false, "sys2.conf", 0},
        {{}, false, false, "manager", 0},
        // A named file that is missing is reported, and the search goes on.
        {{"env.conf", "rtc.conf"}, true, true, "env.conf", 1},
        {{"rtc.conf"}, true, true, "rtc.conf", 2},
    };
    for (const auto& c : cases) {
        for (const auto& place : places)
            std::filesystem::remove(m_dir->file(place));
        for (const auto& place : c.present)
            m_dir->write(place, "manager.name: " + place + "\n");
        std::vector<const char*> args;
        if (c.with_f) {
            args.push_back("-f");
            args.push_back("given.conf");
        }
        std::vector<std::string> problems;
        std::string used;
        coil::Properties config = RTC::loadManagerConfig(
            parse(args), problems, c.with_env ? "env.conf" : nullptr, system, &used);
        EXPECT_EQ(config.getProperty("manager.name"), c.expected) << joined(problems);
        EXPECT_EQ(problems.size(), c.problems) << joined(problems);
        EXPECT_EQ(used.empty(), std::string(c.expected) == "manager");
    }
}

TEST_F(ConfigSearch, ComponentFileFoundInWorkingDirectoryThenBesideRtcConf)
{
    std::filesystem::create_directories(m_dir->file("etc/conf"));
    const std::string rtc_conf = m_dir->write("etc/rtc.conf", "");
    m_dir->write("etc/conf/comp.conf", "");
    m_dir->write("etc/only-beside.conf", "");
    m_dir->write("both.conf", "");
    m_dir->write("etc/both.conf", "");
    struct Case {
        std::string path, config_file, expected;
    } cases[] = {
        {"conf/comp.conf", rtc_conf, m_dir->file("etc/conf/comp.conf")},
        {"only-beside.conf", rtc_conf, m_dir->file("etc/only-beside.conf")},
        {"both.conf", rtc_conf, "both.conf"}, // the working directory first
        {"nowhere.conf", rtc_conf, "nowhere.conf"},
        {"conf/comp.conf", "", "conf/comp.conf"},
        {"/abs/comp.conf", rtc_conf, "/abs/comp.conf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RTC::resolveBesideConfig(c.path, c.config_file), c.expected) << c.path;
}

TEST(ManagerEndpoints, PluralWinsOverSingularAndPortReplacesThePort)
{
    struct Case {
        const char* singular;
        const char* plural;
        const char* effective;
    } cases[] = {
        {"127.0.0.1:", "", "127.0.0.1:"},
        {"", "127.0.0.1:4000", "127.0.0.1:4000"},
        {"0.0.0.0:", "127.0.0.1:", "127.0.0.1:"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        coil::Properties config = RTC::managerDefaults();
        if (*c.singular)
            config.setProperty("corba.endpoint", c.singular);
        config.setProperty("corba.endpoints", c.plural);
        EXPECT_EQ(RTC::effectiveEndpoints(config), c.effective) << c.singular << " / " << c.plural;
    }
    const char* ports[][2] = {
        {"", ":2810"},
        {"127.0.0.1:", "127.0.0.1:2810"},
        {"127.0.0.1:4000, 10.0.0.5:", "127.0.0.1:2810,10.0.0.5:2810"},
        {"giop:tcp:127.0.0.1:4000;giop:unix:", "127.0.0.1:2810"},
        {"[::1]:4000", "[::1]:2810"},
        {"127.0.0.1:4000,127.0.0.1:4001", "127.0.0.1:2810"},
    };
    for (const auto& p : ports)
        EXPECT_EQ(RTC::endpointsWithPort(p[0], "2810"), p[1]) << p[0];
}

TEST_F(ConfigSearch, PortOptionKeepsTheConfiguredHostAndReachesTheOrb)
{
    m_dir->write("rtc.conf", "corba.endpoint: 127.0.0.1:\n");
    std::vector<std::string> problems;
    coil::Properties config =
        RTC::loadManagerConfig(parse({"-p", "2810"}), problems, nullptr, {}, nullptr);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    std::vector<std::string> args = RTC::orbArguments(config);
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[0], "-ORBendPoint");
    EXPECT_EQ(args[1], "giop:tcp:127.0.0.1:2810");
}

} // namespace
