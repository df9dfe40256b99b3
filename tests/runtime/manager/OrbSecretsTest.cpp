// Password options given to the ORB (in corba.args or as -ORB arguments)
// never appear in the line of an ORB that did not start, nor in what the
// ORB itself says.
#include "manager/OrbSecrets.h"
#include "manager/OrbStartup.h"

#include <gtest/gtest.h>

namespace {

TEST(OrbSecrets, PasswordOptionsAreMaskedWhateverTheirForm)
{
    struct Case {
        std::vector<std::string> args;
        const char* masked;
    } cases[] = {
        {{"-ORBsslKeyPassword", "hunter2"}, "-ORBsslKeyPassword ***"},
        {{"-ORBtraceLevel", "5", "-ORBSslKeyPASSWORD", "hunter2", "-ORBbogus"},
         "-ORBtraceLevel 5 -ORBSslKeyPASSWORD *** -ORBbogus"},
        {{"-ORBsslKeyPassword=hunter2"}, "-ORBsslKeyPassword=***"},
        {{"-ORBotherPassword", "hunter2", "-ORBendPoint", "giop:tcp::"},
         "-ORBotherPassword *** -ORBendPoint giop:tcp::"},
        // A password option last, with no value: nothing to hide.
        {{"-ORBgiopMaxMsgSize", "8192", "-ORBsslKeyPassword"},
         "-ORBgiopMaxMsgSize 8192 -ORBsslKeyPassword"},
        // Not an ORB option: left as it is.
        {{"password", "visible"}, "password visible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masked);
        EXPECT_EQ(RTC::maskedOrbArguments(c.args), c.masked);
        EXPECT_EQ(RTC::maskedOrbArguments(c.args).find("hunter2"), std::string::npos);
    }
    EXPECT_EQ(RTC::orbSecrets({"-ORBsslKeyPassword", "a b", "-ORBx", "y", "-ORBkeyPassword=z"}),
              (std::vector<std::string>{"a b", "z"}));
    EXPECT_EQ(RTC::maskSecrets("bad value hunter2 for hunter2x", {"hunter2", "hunter2x"}),
              "bad value *** for ***");
    EXPECT_EQ(RTC::maskSecrets("nothing to hide", {""}), "nothing to hide");
}

TEST(OrbSecrets, TheOrbFailureLineShowsNoPassword)
{
    coil::Properties config;
    config.setProperty("corba.args", "-ORBsslKeyPassword hunter2 -ORBbogus 1");
    const std::vector<std::string> options = {"-ORBsslKeyPassword", "swordfish"};
    // The ORB's message quotes an argument of each.
    const std::vector<std::string> messages = {"omniORB: (0) 2026-01-01 10:00:00.000000: Invalid "
                                               "value hunter2 swordfish for -ORBsslKeyPassword\n"};
    const std::string line = RTC::orbFailureLine(config, options, messages, "INITIALIZE");
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find("swordfish"), std::string::npos) << line;
    EXPECT_NE(line.find("corba.args \"-ORBsslKeyPassword *** -ORBbogus 1\""), std::string::npos)
        << line;
    EXPECT_NE(line.find("argument -ORBsslKeyPassword \"***\""), std::string::npos) << line;
    EXPECT_NE(line.find("the ORB says: Invalid value *** *** for -ORBsslKeyPassword"),
              std::string::npos)
        << line;
}

} // namespace
