// rtctl call with declared types, across processes, against the stand-in
// service of several types (given by its IDL file) and the counter: each
// call sends and returns exact values, and what rtctl cannot type is
// refused before anything is sent.
#include "NamingServiceFixture.h"

#include <memory>

namespace skyplan::test {
namespace {

const std::string kIdl =
    std::string(SKYPLAN_SOURCE_DIR) + "/tests/integration/middleware-standins/StandinService.idl";
const std::string kPort = "StandinService0:ValuesServ";

class RtctlTypedCall : public NamingServiceTest {
protected:
    void SetUp() override
    {
        std::vector<std::string> args = ns.componentArgs();
        for (const char* option : {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:10"}) {
            args.push_back("-o");
            args.push_back(option);
        }
        standin = std::make_unique<Process>(binPath("StandinServiceComp"), args);
        ASSERT_TRUE(standin->waitForOutput("[rtm] StandinService0 created")) << standin->describe();
    }

    CommandResult call(const std::vector<std::string>& words)
    {
        std::vector<std::string> args = {"call", kPort, "values"};
        args.insert(args.end(), words.begin(), words.end());
        args.push_back("--idl");
        args.push_back(kIdl);
        return rtctl(args);
    }

    std::unique_ptr<Process> standin;
};

TEST_F(RtctlTypedCall, EachTypeGoesAndComesBackExactly)
{
    ASSERT_EQ(rtctl({"activate", "StandinService0"}).exitCode, 0);
    struct Case {
        std::vector<std::string> words;
        const char* out; // what rtctl prints
        const char* seen; // what the service logged ("" for nothing)
    } cases[] = {
        {{"echo", "hello, world"}, "hello, world\n", "echo hello, world"},
        {{"echo", ""}, "\n", "echo "},
        {{"set_value", "3"}, "", "set_value 3"},
        {{"get_value"}, "3\n", ""},
        {{"set_value", "0.1"}, "", "set_value 0.100000001"},
        {{"get_value"}, "0.1\n", ""},
        {{"set_values", "1.5, -2,1e-3"}, "", "set_values 1.5 -2 0.00100000005"},
        {{"set_values", "[4.25]"}, "", "set_values 4.25"},
        {{"get_value_history"}, "[3,0.1,1.5,-2,0.001,4.25]\n", ""},
        {{"get_echo_history"}, "[\"hello, world\",\"\"]\n", ""},
        {{"swap_mode", "RUNNING"}, "IDLE\n", "swap_mode 1"},
        {{"swap_mode", "STOPPED"}, "RUNNING\n", "swap_mode 2"},
        {{"scale", "-32768", "false"}, "-32768\n", "scale -32768 keep"},
        {{"scale", "7", "true"}, "-7\n", "scale 7 negate"},
        {{"split", "a b c"}, "parts: [\"a\",\"b\",\"c\"]\n", ""},
        {{"halve", "5"}, "5\nvalue: 2.5\n", ""},
    };
    for (const Case& c : cases) {
        CommandResult r = call(c.words);
        EXPECT_EQ(r.exitCode, 0) << c.words[0] << "\n" << r.describe();
        EXPECT_EQ(r.out, c.out) << c.words[0];
        if (*c.seen) {
            EXPECT_TRUE(standin->waitForOutput(std::string("[standin] ") + c.seen))
                << standin->describe();
        }
    }
    CommandResult json = call({"get_echo_history", "--json"});
    EXPECT_EQ(json.out, "[\"hello, world\",\"\"]\n");
    CommandResult both = call({"split", "x", "--json"});
    EXPECT_EQ(both.out, "{\"parts\":[\"x\"]}\n");
}

TEST_F(RtctlTypedCall, WhatDoesNotFitIsRefusedAndNothingIsSent)
{
    ASSERT_EQ(rtctl({"activate", "StandinService0"}).exitCode, 0);
    struct Case {
        std::vector<std::string> words;
        bool withIdl;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"scale", "32768", "true"}, true, 2, "32768 is out of range for short (-32768 to 32767)"},
        {{"scale", "1.5", "true"}, true, 2, "\"1.5\" is not an integer (short)"},
        {{"scale", "1", "maybe"}, true, 2, "is not a boolean"},
        {{"set_value", "1e39"}, true, 2, "1e39 is out of range for float"},
        {{"set_value", "abc"}, true, 2, "\"abc\" is not a number (float)"},
        {{"swap_mode", "FAST"}, true, 2, "not one of Standin::Mode (IDLE, RUNNING, STOPPED)"},
        {{"set_values", "1,x"}, true, 2, "\"x\" is not a number"},
        {{"echo"}, true, 2, "echo takes 1 argument (in string msg), not 0"},
        {{"no_such_op"}, true, 1, "interface Standin::MyService has no operation no_such_op"},
        {{"set_value", "3"},
         false,
         1,
         "rtctl knows no signature of interface MyService (port StandinService0:ValuesServ); "
         "give its IDL with --idl FILE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"call", kPort, "values"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        if (c.withIdl) {
            args.push_back("--idl");
            args.push_back(kIdl);
        }
        CommandResult r = rtctl(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.words[0] << "\n" << r.describe();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.describe();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.describe();
    }
    // Nothing reached the service, not even the connect that gives its reference.
    EXPECT_EQ(standin->count("[standin] set_value"), 0) << standin->describe();
    EXPECT_EQ(standin->count("[standin] scale"), 0) << standin->describe();
    EXPECT_EQ(standin->count("published"), 0) << standin->describe();

    CommandResult missing = rtctl({"call", kPort, "values", "echo", "x", "--idl", "nowhere.idl"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read IDL file nowhere.idl"), std::string::npos);
}

TEST_F(RtctlTypedCall, AnInactiveProviderIsExplained)
{
    CommandResult r = call({"echo", "x"});
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_NE(r.err.find("OBJECT_NOT_EXIST"), std::string::npos) << r.describe();
    EXPECT_NE(r.err.find("only while active (component state INACTIVE"), std::string::npos)
        << r.describe();
    ASSERT_EQ(rtctl({"activate", "StandinService0"}).exitCode, 0);
    EXPECT_EQ(call({"echo", "x"}).out, "x\n");
}

} // namespace
} // namespace skyplan::test
