// rtc.conf keys: honoured, not supported, unknown (with the nearest known
// key) or with a value that does not convert (the default then applies).
#include "manager/ConfigKeys.h"
#include "manager/ManagerConfig.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ConfigKeys, EachKeyIsHonouredOrReportedWithItsLine)
{
    struct Case {
        const char* key;
        const char* value;
        const char* line; // part of the one line reported, "" for none
        const char* resulting; // the value the configuration then holds
    } cases[] = {
        {"corba.endpoint", "127.0.0.1:", "", "127.0.0.1:"},
        {"corba.endpoints", "127.0.0.1:", "", "127.0.0.1:"},
        {"naming.formats", "%n.rtc", "", "%n.rtc"},
        {"logger.log_level", "paranoid", "", "paranoid"},
        {"logger.file_name", "rtc%p.log", "", "rtc%p.log"},
        {"logger.date_format", "%H:%M", "", "%H:%M"},
        {"exec_cxt.periodic.rate", "25.5", "", "25.5"},
        {"skyplan.timestamps", "YES", "unknown key \"skyplan.timestamps\"", "YES"},
        {"camera.source.3", "scene:D", "unknown key \"camera.source.3\"", "scene:D"},
        {"conf.default.Angle_B", "-30", "", "-30"},
        {"カメラ.Octograb.config_file", "conf/Octograb.conf", "", "conf/Octograb.conf"},
        {"Viewer.SkyplanImageViewer0.exec_cxt.periodic.rate", "30", "", "30"},
        {"manager.is_master", "YES", "manager.is_master is not supported", "YES"},
        // A middleware rtc.conf for TLS: its module is built in here.
        {"manager.modules.load_path", "/opt", "", "/opt"},
        {"manager.preload.modules", "SSLTransport.so", "", "SSLTransport.so"},
        {"corba.ssl.key_file", "/etc/skyplan/tls/a.pem", "", "/etc/skyplan/tls/a.pem"},
        {"exec_cxt.periodic.type", "ExtTrigExecutionContext", "", "ExtTrigExecutionContext"},
        {"manager.modules.abs_path_allowed", "YES",
         "manager.modules.abs_path_allowed is not supported", "YES"},
        {"timer.enable", "YES", "timer.enable is not supported", "YES"},
        {"corba.endpiont",
         "127.0.0.1:", "unknown key \"corba.endpiont\" ignored (nearest known key: corba.endpoint)",
         "127.0.0.1:"},
        {"logger.loglevel", "DEBUG", "(nearest known key: logger.log_level)", "DEBUG"},
        {"Viewer.SkyplanImageViewer.config_fil", "x", "unknown key", "x"},
        {"logger.log_level", "LOUD", "logger.log_level \"LOUD\" is not SILENT", ""},
        {"naming.enable", "maybe", "is not YES or NO; using the default (YES)", "YES"},
        {"naming.enable", "on", "naming.enable \"on\" is not YES or NO; using the default (YES)",
         "YES"},
        {"naming.enable", "no", "", "no"},
        {"dataport.allow_dup_connection", "ON", "is not YES or NO; using the default (NO)", ""},
        {"manager.shutdown_on_nortcs", "perhaps", "is not YES or NO; using the default (YES)",
         "YES"},
        {"naming.update.interval", "30", "", "30"},
        {"corba.giop_max_msg_size", "-1", "is not a number above 0", "67108864"},
    };
    for (const auto& c : cases) {
        skyplan::test::TempDir dir("config-keys");
        const std::string file =
            dir.write("rtc.conf", std::string("# comment\n\n") + c.key + ": " + c.value + "\n");
        const char* args[] = {"prog", "-f", file.c_str()};
        std::vector<std::string> problems;
        coil::Properties config =
            RTC::loadManagerConfig(RTC::parseCommandLine(3, args), problems, nullptr, {}, nullptr);
        if (*c.line == '\0') {
            EXPECT_TRUE(problems.empty()) << c.key << ": " << (problems.empty() ? "" : problems[0]);
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.key;
            EXPECT_EQ(problems[0].rfind(file + ":3: ", 0), 0u) << problems[0];
            EXPECT_NE(problems[0].find(c.line), std::string::npos) << problems[0];
        }
        EXPECT_EQ(config.getProperty(c.key), c.resulting) << c.key;
    }
}

// A program's own keys are not the runtime's: unknown unless the program
// declares them, and then a declared YES/NO key is checked like the runtime's.
TEST(ConfigKeys, ProgramKeysAreKnownOnlyWhenDeclared)
{
    skyplan::test::TempDir dir("config-keys-declared");
    const std::string file = dir.write(
        "rtc.conf", "camera.source.3: scene:D\nskyplan.timestamps: on\nnaming.formats: %n.rtc\n");
    const char* args[] = {"prog", "-f", file.c_str()};
    std::vector<std::string> problems;
    std::vector<RTC::KeyOrigin> program_keys;
    RTC::loadManagerConfig(RTC::parseCommandLine(3, args), problems, nullptr, {}, nullptr,
                           &program_keys);
    EXPECT_TRUE(problems.empty()) << problems[0];
    ASSERT_EQ(program_keys.size(), 2u);

    const std::vector<std::string> undeclared = RTC::checkKeys(program_keys);
    ASSERT_EQ(undeclared.size(), 2u);
    EXPECT_NE(undeclared[0].find("unknown key \"camera.source.3\""), std::string::npos);

    const std::vector<RTC::KnownKey> declared = {
        {"camera.source.*", RTC::KeyUse::Read, RTC::KeyValue::Text},
        {"skyplan.timestamps", RTC::KeyUse::Read, RTC::KeyValue::YesNo, "NO"}};
    const std::vector<std::string> lines = RTC::checkKeys(program_keys, declared);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              file + ":2: skyplan.timestamps \"on\" is not YES or NO; using the default (NO)");
}

TEST(ConfigKeys, ReportedOnceAcrossFileAndCommandLine)
{
    skyplan::test::TempDir dir("config-keys-once");
    const std::string file = dir.write("rtc.conf", "namig.formats: a\nnamig.formats: b\n");
    const char* args[] = {
        "prog", "-f", file.c_str(), "-o", "namig.formats:c", "-o", "manager.is_master:NO"};
    std::vector<std::string> problems;
    RTC::loadManagerConfig(RTC::parseCommandLine(7, args), problems, nullptr, {}, nullptr);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0],
              file +
                  ":1: unknown key \"namig.formats\" ignored (nearest known key: naming.formats)");
    EXPECT_EQ(problems[1], "-o: manager.is_master is not supported by this runtime; ignored");
}

TEST(ConfigKeys, OnlyTheValueInForceIsChecked)
{
    skyplan::test::TempDir dir("config-keys-in-force");
    const std::string file = dir.write("rtc.conf", "naming.enable: maybe\nlogger.enable: NO\n");
    const char* args[] = {
        "prog", "-f", file.c_str(), "-o", "naming.enable:NO", "-o", "logger.enable:loud"};
    std::vector<std::string> problems;
    coil::Properties config =
        RTC::loadManagerConfig(RTC::parseCommandLine(7, args), problems, nullptr, {}, nullptr);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "-o: logger.enable \"loud\" is not YES or NO; using the default (YES)");
    EXPECT_EQ(config.getProperty("naming.enable"), "NO");
    EXPECT_EQ(config.getProperty("logger.enable"), "YES");
}

TEST(ConfigKeys, EmptyNamingFormatsIsReported)
{
    const char* args[] = {"prog", "-o", "naming.formats:"};
    std::vector<std::string> problems;
    RTC::loadManagerConfig(RTC::parseCommandLine(3, args), problems, nullptr, {}, nullptr);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("naming.formats is empty"), std::string::npos) << problems[0];
}

TEST(ConfigKeys, ShippedConfigurationHasNoUnknownKeys)
{
    // The repository's own rtc.conf must not trip the check.
    const std::string file = std::string(SKYPLAN_SOURCE_DIR) + "/conf/rtc.conf";
    const char* args[] = {"prog", "-f", file.c_str()};
    std::vector<std::string> problems;
    RTC::loadManagerConfig(RTC::parseCommandLine(3, args), problems, nullptr, {}, nullptr);
    EXPECT_TRUE(problems.empty()) << problems[0];
}

} // namespace
