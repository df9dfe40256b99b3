#include <rtm/ConfigAdmin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(StringTo, ConvertsByStreamExtraction)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{" -42 ", true, -42}, {"12abc", true, 12},       {"3.5", true, 3}, {"", false, 7},
                {"abc", false, 7},    {"99999999999", false, 7}, {"- 1", false, 7}};
    for (const auto& c : ints) {
        int i = 7;
        EXPECT_EQ(coil::stringTo(i, c.text), c.ok) << c.text;
        EXPECT_EQ(i, c.value) << c.text;
    }

    unsigned u = 3;
    EXPECT_TRUE(coil::stringTo(u, "4000000000"));
    EXPECT_EQ(u, 4000000000u);
    for (const char* negative : {"-1", "  -7"}) {
        EXPECT_FALSE(coil::stringTo(u, negative)) << negative; // plain extraction would wrap around
        EXPECT_EQ(u, 4000000000u);
    }

    double d = 0;
    EXPECT_TRUE(coil::stringTo(d, "2.5e-1"));
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_FALSE(coil::stringTo(d, "x1.0"));
    EXPECT_DOUBLE_EQ(d, 0.25);

    std::string s;
    EXPECT_TRUE(coil::stringTo(s, " keeps spaces "));
    EXPECT_EQ(s, " keeps spaces ");
    EXPECT_FALSE(coil::stringTo(s, nullptr));
}

TEST(StringTo, BooleansAndLists)
{
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"1", true, true},
                 {"YES", true, true},
                 {"off", true, false},
                 {"False", true, false},
                 {"maybe", false, false}};
    for (const auto& c : cases) {
        bool b = false;
        EXPECT_EQ(coil::stringTo(b, c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b, c.value) << c.text;
        }
    }
    std::vector<int> list{9};
    EXPECT_TRUE(coil::stringTo(list, "1, 2,3"));
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(coil::stringTo(list, "1,x,3"));
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
}

class ConfigAdminTest : public ::testing::Test {
protected:
    RTC::ConfigAdmin config{"Probe0"};
    int gain = -1;
    std::string label;
    double ratio = 0;

    void bindAll()
    {
        config.bindParameter("gain", gain, "1");
        config.bindParameter("label", label, "none");
        config.bindParameter("ratio", ratio, "0.5");
    }
    void set(const std::string& set_id, const char* name, const char* value)
    {
        coil::Properties values;
        values.setProperty(name, value);
        ASSERT_TRUE(config.setSetValues(set_id, values));
    }
};

TEST_F(ConfigAdminTest, BindingGivesDefaultsAndFillsTheDefaultSet)
{
    bindAll();
    EXPECT_EQ(gain, 1);
    EXPECT_EQ(label, "none");
    EXPECT_DOUBLE_EQ(ratio, 0.5);
    EXPECT_EQ(config.getSet("default").getProperty("gain"), "1");
    EXPECT_FALSE(config.bindParameter("gain", gain, "2")); // bound once only
}

TEST_F(ConfigAdminTest, LoadedSetsWinOverBindingDefaults)
{
    const char* const spec[] = {
        "conf.default.gain", "5", "conf.fast.gain", "9", "conf.__widget__.gain", "slider", ""};
    config.loadSets(coil::Properties(spec));
    bindAll();
    EXPECT_EQ(gain, 5);
    EXPECT_EQ(config.setIds(), (std::vector<std::string>{"default", "fast"}));
    ASSERT_TRUE(config.activateSet("fast"));
    EXPECT_EQ(gain, 5); // nothing changes before update()
    config.update();
    EXPECT_EQ(gain, 9);
    EXPECT_EQ(label, "none"); // not in "fast": the default set's value
}

TEST_F(ConfigAdminTest, ChangesApplyOnlyInUpdate)
{
    bindAll();
    set("default", "gain", "8");
    EXPECT_TRUE(config.isChanged());
    EXPECT_EQ(gain, 1);
    config.update();
    EXPECT_EQ(gain, 8);
    EXPECT_FALSE(config.isChanged());
}

TEST_F(ConfigAdminTest, NonConvertingValueKeepsPreviousAndIsReportedOnce)
{
    bindAll();
    set("default", "gain", "4");
    config.update();
    set("default", "gain", "four");
    testing::internal::CaptureStderr();
    config.update();
    config.update();
    set("default", "label", "other"); // another change re-runs update
    config.update();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gain, 4);
    EXPECT_EQ(label, "other");
    EXPECT_NE(err.find("Probe0"), std::string::npos) << err;
    EXPECT_NE(err.find("\"gain\""), std::string::npos) << err;
    EXPECT_NE(err.find("four"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(ConfigAdminTest, ValuesFromOutsideOnlyForDeclaredNamesAndWhenTheyConvert)
{
    bindAll();
    struct Case {
        const char* name;
        const char* value;
        const char* refusal; // "" accepted
    } cases[] = {
        {"gain", "12", ""},
        {"gain", "2000", ""}, // ranges are the component's to check
        {"label", "", ""},
        {"gain", "many",
         "configuration parameter \"gain\" cannot take \"many\" (it does not convert)"},
        {"gain", "99999999999",
         "configuration parameter \"gain\" cannot take \"99999999999\" (it does not convert)"},
        {"gian", "1", "no configuration parameter is named \"gian\""},
    };
    for (const Case& c : cases) {
        coil::Properties values;
        values.setProperty(c.name, c.value);
        EXPECT_EQ(config.refusalOf(values), c.refusal) << c.name << " " << c.value;
    }
    const std::string longName(5000, 'n');
    coil::Properties values;
    values.setProperty(longName, "1");
    EXPECT_EQ(config.refusalOf(values),
              "no configuration parameter is named \"" + std::string(200, 'n') +
                  "... (5000 characters)\"");
}

TEST_F(ConfigAdminTest, SetsShowTheValueInEffect)
{
    // A file's text that does not convert gives way to the declared default.
    const char* const spec[] = {"conf.default.gain", "lots", ""};
    config.loadSets(coil::Properties(spec));
    testing::internal::CaptureStderr();
    bindAll();
    set("default", "ratio", "half");
    config.update();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gain, 1);
    EXPECT_EQ(config.getSet("default").getProperty("gain"), "1");
    EXPECT_DOUBLE_EQ(ratio, 0.5);
    EXPECT_EQ(config.getSet("default").getProperty("ratio"), "0.5");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST_F(ConfigAdminTest, TheNumberOfSetsIsBounded)
{
    bindAll();
    for (std::size_t i = 1; i < RTC::ConfigAdmin::kMaxSets; ++i)
        ASSERT_TRUE(config.addSet("set" + std::to_string(i), coil::Properties()));
    EXPECT_FALSE(config.addSet("one-more", coil::Properties()));
    EXPECT_EQ(config.setIds().size(), RTC::ConfigAdmin::kMaxSets);
}

TEST_F(ConfigAdminTest, SetManagement)
{
    bindAll();
    EXPECT_FALSE(config.addSet("default", coil::Properties()));
    EXPECT_TRUE(config.addSet("night", coil::Properties()));
    EXPECT_FALSE(config.activateSet("missing"));
    EXPECT_FALSE(config.setSetValues("missing", coil::Properties()));
    EXPECT_TRUE(config.activateSet("night"));
    EXPECT_FALSE(config.removeSet("night")); // active
    EXPECT_FALSE(config.removeSet("default")); // always there
    EXPECT_TRUE(config.activateSet("default"));
    EXPECT_TRUE(config.removeSet("night"));
    EXPECT_EQ(config.activeSetId(), "default");
}

} // namespace
