// The middleware's names of the configuration sets that components call
// through m_configsets, and configuration.active_config.
#include <rtm/ConfigAdmin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

coil::Properties twoSets(const char* active)
{
    coil::Properties props;
    props.setProperty("conf.default.gain", "1");
    props.setProperty("conf.default.name", "plain");
    props.setProperty("conf.mode1.gain", "5");
    if (active != nullptr)
        props.setProperty("configuration.active_config", active);
    return props;
}

TEST(MiddlewareConfigSets, ActiveConfigChoosesTheSetAndAnUnknownOneKeepsDefault)
{
    struct Case {
        const char* active;
        std::string expectedId;
        int expectedGain;
    } cases[] = {{nullptr, "default", 1}, {"mode1", "mode1", 5}, {"missing", "default", 1}};
    for (const Case& c : cases) {
        RTC::ConfigAdmin config("Comp0");
        config.loadSets(twoSets(c.active));
        int gain = 0;
        config.bindParameter("gain", gain, "0");
        config.update();
        EXPECT_EQ(c.expectedId, config.getActiveId()) << (c.active ? c.active : "none");
        EXPECT_EQ(c.expectedGain, gain) << (c.active ? c.active : "none");
    }
}

TEST(MiddlewareConfigSets, UpdateOfANamedSetAppliesItsValuesAtOnce)
{
    RTC::ConfigAdmin config("Comp0");
    config.loadSets(twoSets(nullptr));
    int gain = 0;
    std::string name;
    config.bindParameter("gain", gain, "0");
    config.bindParameter("name", name, "");
    config.update();
    ASSERT_EQ(1, gain);

    // Another set's values, the active set staying as it is.
    config.update("mode1");
    EXPECT_EQ(5, gain);
    EXPECT_EQ("plain", name); // mode1 has no name
    EXPECT_STREQ("default", config.getActiveId());

    // One parameter of a set; unknown sets and names change nothing.
    config.update("default", "gain");
    EXPECT_EQ(1, gain);
    config.update("nowhere");
    config.update("mode1", "nothing");
    config.update(nullptr);
    EXPECT_EQ(1, gain);

    EXPECT_TRUE(config.haveConfig("mode1"));
    EXPECT_FALSE(config.haveConfig("nowhere"));
    EXPECT_TRUE(config.activateConfigurationSet("mode1"));
    config.update();
    EXPECT_EQ(5, gain);
    EXPECT_STREQ("mode1", config.getActiveId());
}

} // namespace
