// The saved configuration file reads back, through the runtime's own
// property loader, as the values it was written from.
#include "ConfigFile.h"

#include <coil/Properties.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

using namespace tune;

TEST(ConfigFile, CommentThenDefaultSetLinesThatReadBack)
{
    ParameterValues values{
        {"Coord_X_A", "140"}, {"Angle_B", "-24"}, {"Display_C", "Off"}, {"Label", "a: b = c"}};
    std::string text = configFileText("SkyplanComposer0", "2026-12-23 17:00:00 UTC", values);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "# SkyplanComposer0: configuration saved by skyplan-tune at 2026-12-23 17:00:00 UTC");
    EXPECT_NE(text.find("\nconf.default.Coord_X_A: 140\n"), std::string::npos);
    ASSERT_EQ(configFileProblem(values), "");

    coil::Properties loaded;
    std::istringstream in(text);
    ASSERT_TRUE(loaded.load(in));
    EXPECT_EQ(loaded.size(), values.size());
    for (const auto& [name, value] : values)
        EXPECT_EQ(loaded.getProperty("conf.default." + name), value) << name;
}

TEST(ConfigFile, ValuesThatWouldNotReadBackAreNamed)
{
    for (const char* value : {" lead", "trail ", "back\\", "two\nlines"})
        EXPECT_NE(configFileProblem({{"P", value}}).find("P:"), std::string::npos) << value;
    EXPECT_NE(configFileProblem({{"bad name", "1"}}), "");
}

TEST(ConfigFile, OnlyARegularFileIsWrittenNeverADeviceOrALink)
{
    struct Case {
        const char* path;
        const char* problem; // "" when written
    };
    std::filesystem::create_directories("save-dir");
    std::filesystem::remove("save-link");
    std::filesystem::create_symlink("save-new.conf", "save-link");
    std::filesystem::remove("save-new.conf");
    const Case cases[] = {
        {"save-new.conf", ""},
        {"save-new.conf", ""}, // replaced, being a regular file now
        {"/dev/full", "/dev/full is a device"},
        {"/dev/null", "/dev/null is a device"},
        {"save-dir", "save-dir is a directory"},
        {"save-link", "save-link is a symbolic link"},
    };
    for (const Case& c : cases) {
        const std::string problem = writeFileAtomically(c.path, "conf.default.A: 1\n");
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.path << ": " << problem;
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.path;
        }
    }
    struct stat info { };
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/full is no device any more";
    EXPECT_FALSE(std::filesystem::exists("/dev/full.part"));
    EXPECT_TRUE(std::filesystem::is_symlink("save-link"));
}
