// rtctl's configuration verbs against a running component: sets listed and
// switched, values checked against what the component declares, read back,
// and a note where nothing is declared to check them by.
#include "NamingServiceFixture.h"
#include "ProbeHarness.h"

namespace skyplan::test {
namespace {

class RtctlConf : public NamingServiceTest { };

TEST_F(RtctlConf, SetsAreListedSwitchedAndSetByName)
{
    auto probe =
        startProbe(probeArgs(ns, {"-o", "conf.fast.gain:9", "-o", "conf.fast.label:quick"}));
    CommandResult list = rtctl({"conf", "RuntimeProbe0", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.describe();
    EXPECT_NE(list.out.find("set default (active)\n  gain = 1\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("set fast\n  gain = 9\n"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("__"), std::string::npos) << list.out;

    // A value in a set that is not active changes nothing the probe runs with.
    CommandResult set = rtctl({"conf", "RuntimeProbe0", "set", "--set", "fast", "gain", "12"});
    EXPECT_EQ(set.exitCode, 0) << set.describe();
    EXPECT_EQ(rtctl({"conf", "RuntimeProbe0", "get", "gain"}).out, "1\n");

    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    CommandResult activate = rtctl({"conf", "RuntimeProbe0", "activate", "fast"});
    EXPECT_EQ(activate.exitCode, 0) << activate.describe();
    EXPECT_TRUE(probe->waitForOutput("gain=12")) << probe->describe();
    EXPECT_EQ(rtctl({"conf", "RuntimeProbe0", "get", "gain"}).out, "12\n");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"activate", "slow"},
         1,
         "RuntimeProbe0 has no configuration set slow (sets: default, fast)"},
        {{"activate", "__widget__"}, 1, "has no configuration set __widget__"},
        {{"set", "--set", "slow", "gain", "1"}, 1, "has no configuration set slow"},
        {{"set", "--set", "default", "nope", "1"},
         1,
         "has no configuration parameter nope in set default"},
        {{"set", "gain"}, 2, "usage: rtctl conf"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"conf", "RuntimeProbe0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandResult r = rtctl(args);
        EXPECT_EQ(r.exitCode, c.status) << c.args[0] << "\n" << r.describe();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.describe();
    }
}

TEST_F(RtctlConf, ValuesAreCheckedByWhatTheComponentDeclares)
{
    auto probe = startProbe(probeArgs(
        ns, {"-o", "conf.__type__.gain:int", "-o", "conf.__constraints__.gain:0<=x<=100"}));
    struct Case {
        const char* value;
        int status;
        const char* err;
    } refused[] = {
        {"abc", 1, "gain: \"abc\" is not an integer (long) (declared int)"},
        {"101", 1, "gain: 101 is outside 0<=x<=100"},
        {"-1", 1, "gain: -1 is outside 0<=x<=100"},
    };
    for (const Case& c : refused) {
        CommandResult r = rtctl({"conf", "RuntimeProbe0", "set", "gain", c.value});
        EXPECT_EQ(r.exitCode, c.status) << c.value << "\n" << r.describe();
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.describe();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.describe();
    }
    EXPECT_EQ(rtctl({"conf", "RuntimeProbe0", "get", "gain"}).out, "1\n");
    CommandResult ok = rtctl({"conf", "RuntimeProbe0", "set", "gain", "100"});
    EXPECT_EQ(ok.exitCode, 0) << ok.describe();
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(rtctl({"conf", "RuntimeProbe0", "get", "gain"}).out, "100\n");

    // --force leaves the judgement to the component.
    CommandResult forced = rtctl({"conf", "RuntimeProbe0", "set", "--force", "gain", "101"});
    EXPECT_EQ(forced.exitCode, 0) << forced.describe();
    EXPECT_EQ(rtctl({"conf", "RuntimeProbe0", "get", "gain"}).out, "101\n");

    // label declares nothing: stored, and said to be unchecked.
    CommandResult label = rtctl({"conf", "RuntimeProbe0", "set", "label", "anything"});
    EXPECT_EQ(label.exitCode, 0) << label.describe();
    EXPECT_EQ(label.out,
              "label = anything stored; RuntimeProbe0 declares no type or constraint "
              "for it, so the value could not be checked\n");
}

} // namespace
} // namespace skyplan::test
