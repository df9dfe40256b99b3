#include <client/ComponentPath.h>

#include <gtest/gtest.h>

namespace {

TEST(RtctlPaths, ComponentSpecs)
{
    struct Case {
        const char* spec;
        const char* ns;
        const char* path;
        bool shortName;
    } cases[] = {
        {"SkyplanComposer0", "127.0.0.1:5000", "SkyplanComposer0.rtc", true},
        {"SkyplanComposer0.rtc", "127.0.0.1:5000", "SkyplanComposer0.rtc", true},
        {"box.host_cxt/Octograb0.rtc", "127.0.0.1:5000", "box.host_cxt/Octograb0.rtc", false},
        {"/10.0.0.1:2809/box.host_cxt/Octograb0.rtc", "10.0.0.1:2809", "box.host_cxt/Octograb0.rtc",
         false},
        {"/otherhost/Octograb0.rtc/", "otherhost:2809", "Octograb0.rtc", false},
    };
    for (const auto& c : cases) {
        client::ComponentPath path;
        ASSERT_TRUE(client::parseComponentPath(c.spec, "127.0.0.1:5000", path)) << c.spec;
        EXPECT_EQ(path.nameServer, c.ns) << c.spec;
        EXPECT_EQ(path.namePath, c.path) << c.spec;
        EXPECT_EQ(path.shortName, c.shortName) << c.spec;
    }
    client::ComponentPath path;
    for (const char* bad : {"", "/", "/host:1", "/host:1/"})
        EXPECT_FALSE(client::parseComponentPath(bad, "localhost", path)) << bad;
    ASSERT_TRUE(client::parseComponentPath("Comp0", "localhost", path));
    EXPECT_EQ(path.nameServer, "localhost:2809");
}

TEST(RtctlPaths, PortSpecs)
{
    struct Case {
        const char* spec;
        bool ok;
        const char* component;
        const char* port;
    } cases[] = {
        {"Octograb0:MultiCaptureDataOut", true, "Octograb0", "MultiCaptureDataOut"},
        {"/127.0.0.1:2809/h.host_cxt/Octograb0.rtc:Out", true,
         "/127.0.0.1:2809/h.host_cxt/Octograb0.rtc", "Out"},
        {"/127.0.0.1:2809/h.host_cxt/Octograb0.rtc", false, "", ""},
        {"Octograb0", false, "", ""},
        {"Octograb0:", false, "", ""},
        {":Out", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string component, port;
        EXPECT_EQ(client::splitPortSpec(c.spec, component, port), c.ok) << c.spec;
        if (c.ok) {
            EXPECT_EQ(component, c.component);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(RtctlPaths, PortNamesAndIntegers)
{
    EXPECT_TRUE(client::portNameMatches("Comp0.SkyplanDataOut", "SkyplanDataOut"));
    EXPECT_TRUE(client::portNameMatches("Comp0.SkyplanDataOut", "Comp0.SkyplanDataOut"));
    EXPECT_FALSE(client::portNameMatches("Comp0.SkyplanDataOut", "DataOut"));
    EXPECT_FALSE(client::portNameMatches("Comp0.SkyplanDataOut", ""));

    std::int32_t value = 5;
    EXPECT_TRUE(client::parseInt32("-2147483648", value));
    EXPECT_EQ(value, INT32_MIN);
    for (const char* bad : {"", "2147483648", "1.5", "x", "12x"}) {
        value = 5;
        EXPECT_FALSE(client::parseInt32(bad, value)) << bad;
        EXPECT_EQ(value, 5);
    }
}

} // namespace
