// The saved configuration file reads back, through the runtime's own
// property loader, as the values it was written from.
#include "ConfigFile.h"

#include <coil/Properties.h>
#include <gtest/gtest.h>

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
