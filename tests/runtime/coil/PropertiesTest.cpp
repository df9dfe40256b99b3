#include <coil/Properties.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Properties, ProfileTableStopsAtTheEmptyKey)
{
    const char* const spec[] = {"type_name", "Probe", "max_instance", "1", "", "never", "read", ""};
    coil::Properties profile(spec, 2147483647);
    EXPECT_EQ(profile.size(), 2u);
    EXPECT_EQ(profile.getProperty("type_name"), "Probe");
    EXPECT_FALSE(profile.hasKey("never"));
    EXPECT_EQ(profile.propertyNames(), (std::vector<std::string>{"type_name", "max_instance"}));
}

TEST(Properties, ProfileTableStopsAtTheCount)
{
    const char* const spec[] = {"a", "1", "b", "2", "c", "3", ""};
    EXPECT_EQ(coil::Properties(spec, 4).size(), 2u);
    EXPECT_EQ(coil::Properties(spec, 3).size(), 1u); // a key without its value is not read
}

TEST(Properties, LookupSetAndDefaults)
{
    coil::Properties props;
    EXPECT_EQ(props.getProperty("missing"), "");
    EXPECT_EQ(props.getProperty("missing", "fallback"), "fallback");
    EXPECT_EQ(props.setProperty("k", "v1"), "");
    EXPECT_EQ(props.setProperty("k", "v2"), "v1");
    props["other"] = "x";
    EXPECT_EQ(props.getProperty("k"), "v2");
    EXPECT_EQ(props.propertyNames(), (std::vector<std::string>{"k", "other"}));
    EXPECT_TRUE(props.removeProperty("k"));
    EXPECT_FALSE(props.hasKey("k"));
}

TEST(Properties, LoadsConfigurationFileLines)
{
    std::istringstream in("# comment\n"
                          "! also a comment\n"
                          "corba.nameservers: 127.0.0.1:2809\n"
                          "exec_cxt.periodic.rate = 20\n"
                          "  spaced.key  :  value with spaces  \n"
                          "continued: first \\\n"
                          "  second\n"
                          "empty.value:\n"
                          "url: corbaloc:iiop:host:1/x\n"
                          "dos.line: crlf\r\n");
    coil::Properties props;
    ASSERT_TRUE(props.load(in));
    EXPECT_EQ(props.getProperty("corba.nameservers"), "127.0.0.1:2809");
    EXPECT_EQ(props.getProperty("exec_cxt.periodic.rate"), "20");
    EXPECT_EQ(props.getProperty("spaced.key"), "value with spaces");
    EXPECT_EQ(props.getProperty("continued"), "first second");
    EXPECT_TRUE(props.hasKey("empty.value"));
    EXPECT_EQ(props.getProperty("url"), "corbaloc:iiop:host:1/x");
    EXPECT_EQ(props.getProperty("dos.line"), "crlf");
    EXPECT_EQ(props.size(), 7u);
}

TEST(Properties, NodeAndMerge)
{
    const char* const spec[] = {"conf.default.gain",
                                "1",
                                "conf.default.label",
                                "x",
                                "conf.fast.gain",
                                "9",
                                "confx.other",
                                "no",
                                ""};
    coil::Properties props(spec);
    coil::Properties node = props.getNode("conf.default");
    EXPECT_EQ(node.propertyNames(), (std::vector<std::string>{"gain", "label"}));

    const char* const overrides[] = {"label", "y", "extra", "z", ""};
    node.merge(coil::Properties(overrides));
    EXPECT_EQ(node.getProperty("label"), "y");
    EXPECT_EQ(node.propertyNames(), (std::vector<std::string>{"gain", "label", "extra"}));
}

} // namespace
