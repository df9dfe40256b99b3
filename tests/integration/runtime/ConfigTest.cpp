// Configuration of a real component: where values come from (profile,
// config file, rtc.conf, -o), changes made with rtctl reaching the bound
// variables in the next cycle, and values that do not convert.
#include "ProbeHarness.h"

#include "TempDir.h"

namespace skyplan::test {
namespace {

const char* const probeConfigFile = "conf.default.gain: 5\n"
                                    "conf.default.label: fromfile\n"
                                    "conf.default.limit: 20\n";

TEST(ComponentConfiguration, LocalRtcConfConfigFileAndOverrides)
{
    NamingService ns;
    TempDir dir("config");
    dir.write("probe.conf", probeConfigFile);
    // ./rtc.conf names the config file (relative to the working directory)
    // and sets the rate; -o overrides a parameter the file also sets.
    dir.write("rtc.conf",
              "Test.RuntimeProbe.config_file: probe.conf\nexec_cxt.periodic.rate: 20\n");
    ProcessOptions options;
    options.workDir = dir.path();
    std::vector<std::string> args = ns.componentArgs();
    for (const char* option : {"corba.endpoints:127.0.0.1:", "conf.default.label:fromcmd"}) {
        args.push_back("-o");
        args.push_back(option);
    }
    auto probe = startProbe(args, options);
    EXPECT_EQ(probe->count("RuntimeProbe0 onInitialize gain=5 label=fromcmd ratio=0.5 limit=20"), 1)
        << probe->describe();

    CommandResult cat = runRtctl(ns.address(), {"cat", "RuntimeProbe0"});
    ASSERT_EQ(cat.exitCode, 0) << cat.describe();
    EXPECT_NE(cat.out.find("Execution context 0: PERIODIC 20 Hz"), std::string::npos) << cat.out;
    EXPECT_NE(cat.out.find("  label = fromcmd\n"), std::string::npos) << cat.out;
}

TEST(ComponentConfiguration, GivenFileReplacesLocalRtcConf)
{
    NamingService ns;
    TempDir dir("config-f");
    dir.write("probe.conf", probeConfigFile);
    dir.write("rtc.conf", "Test.RuntimeProbe.config_file: probe.conf\n");
    std::string other = dir.write("other.conf", "conf.default.ratio: 0.125\n");
    ProcessOptions options;
    options.workDir = dir.path();
    auto probe = startProbe(probeArgs(ns, {"-f", other}), options);
    EXPECT_EQ(probe->count("RuntimeProbe0 onInitialize gain=1 label=none ratio=0.125 limit=10"), 1)
        << probe->describe();
}

class LiveConfiguration : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe = startProbe(probeArgs(ns));
        ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
        ASSERT_TRUE(probe->waitForOutput("RuntimeProbe0 cycle gain=1 label=none"))
            << probe->describe();
    }
    CommandResult rtctl(const std::vector<std::string>& args)
    {
        return runRtctl(ns.address(), args);
    }
    void set(const std::string& name, const std::string& value)
    {
        CommandResult r = rtctl({"conf", "RuntimeProbe0", "set", name, value});
        ASSERT_EQ(r.exitCode, 0) << r.describe();
    }

    NamingService ns;
    std::unique_ptr<Process> probe;
};

TEST_F(LiveConfiguration, ChangesReachTheNextCycle)
{
    set("gain", "9");
    set("label", "two words");
    EXPECT_TRUE(
        probe->waitForOutput("RuntimeProbe0 cycle gain=9 label=two words ratio=0.5 limit=10"))
        << probe->describe();
    CommandResult get = rtctl({"conf", "RuntimeProbe0", "get", "label"});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "two words\n");
}

TEST_F(LiveConfiguration, NonConvertingValuesAreRefusedAndThePreviousValueStaysInEffect)
{
    set("gain", "9");
    ASSERT_TRUE(probe->waitForOutput("cycle gain=9 ")) << probe->describe();
    struct Case {
        const char* name;
        const char* value;
        const char* inEffect; // what conf get shows afterwards
    } cases[] = {{"gain", "nine", "9"},
                 {"gain", "99999999999", "9"},
                 {"limit", "-3", "10"},
                 {"ratio", "half", "0.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const std::string refusal = std::string("configuration parameter \"") + c.name +
            "\" cannot take \"" + c.value + "\"";
        CommandResult r = rtctl({"conf", "RuntimeProbe0", "set", c.name, c.value});
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_NE(r.err.find(refusal), std::string::npos) << r.describe();
        EXPECT_EQ(linesContaining(r.err, "rtctl:"), 1) << r.describe();
        EXPECT_EQ(linesContaining(probe->stderrText(), refusal), 1) << probe->describe();
        CommandResult get = rtctl({"conf", "RuntimeProbe0", "get", c.name});
        EXPECT_EQ(get.out, std::string(c.inEffect) + "\n") << get.describe();
    }
    // A later good value of another parameter shows the kept ones unchanged.
    set("label", "after");
    EXPECT_TRUE(probe->waitForOutput("cycle gain=9 label=after ratio=0.5 limit=10"))
        << probe->describe();
    CommandResult state = rtctl({"state", "RuntimeProbe0"});
    EXPECT_EQ(state.out, "ACTIVE\n");
}

} // namespace
} // namespace skyplan::test
