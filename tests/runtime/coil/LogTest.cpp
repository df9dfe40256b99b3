// The runtime's own lines: level, time format and file (logger.* keys).
#include "coil/Log.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

coil::Properties loggerSettings(const std::string& file, const char* level, const char* date_format)
{
    coil::Properties config;
    config.setProperty("logger.file_name", file);
    config.setProperty("logger.log_level", level);
    config.setProperty("logger.date_format", date_format);
    return config;
}

int count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        ++n;
    return n;
}

TEST(RuntimeLog, LevelDecidesWhichLinesReachTheFile)
{
    skyplan::test::TempDir dir("runtime-log");
    struct Case {
        const char* level;
        int lines; // of error, warn, info, debug written in that order
    } cases[] = {{"SILENT", 0}, {"FATAL", 0}, {"ERROR", 1},   {"WARN", 2},
                 {"INFO", 3},   {"debug", 4}, {"PARANOID", 4}};
    for (const auto& c : cases) {
        const std::string pattern = dir.file(std::string("level-") + c.level + "-%p.log");
        ASSERT_TRUE(RTC::log::configure(loggerSettings(pattern, c.level, ""), 42).empty());
        RTC::log::error("e line");
        RTC::log::warn("w line");
        RTC::log::info("i line");
        RTC::log::debug("d line");
        RTC::log::configure(coil::Properties(), 42); // closes the file, back to standard error
        const std::string text =
            skyplan::test::readFile(dir.file(std::string("level-") + c.level + "-42.log"));
        EXPECT_EQ(count(text, "[rtm] "), c.lines) << c.level << ":\n" << text;
    }
}

TEST(RuntimeLog, DateFormatLeadsEachLine)
{
    skyplan::test::TempDir dir("runtime-log-date");
    const std::string file = dir.file("dated.log");
    ASSERT_TRUE(RTC::log::configure(loggerSettings(file, "INFO", "[%Y]"), 1).empty());
    RTC::log::info("dated");
    RTC::log::configure(loggerSettings(file, "INFO", ""), 1);
    RTC::log::info("plain");
    RTC::log::configure(coil::Properties(), 1);
    const std::string text = skyplan::test::readFile(file);
    EXPECT_NE(text.find("] [rtm] dated\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[2", 0), 0u) << text;
    EXPECT_NE(text.find("\n[rtm] plain\n"), std::string::npos) << text;
}

TEST(RuntimeLog, UnopenableFileIsOneLineAndStandardErrorStays)
{
    std::vector<std::string> problems =
        RTC::log::configure(loggerSettings("/nonexistent-folder/rtc%p.log", "INFO", ""), 7);
    RTC::log::configure(coil::Properties(), 7);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("/nonexistent-folder/rtc7.log"), std::string::npos) << problems[0];
}

} // namespace
