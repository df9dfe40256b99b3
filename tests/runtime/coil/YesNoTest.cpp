// The one yes/no reader: coil::toBool takes YES and NO in any letter case,
// and the manager's key check and a data port's connection properties give
// the same answer for every value, naming the key and the default otherwise.
#include "coil/YesNo.h"
#include "manager/ConfigKeys.h"

#include <coil/stringutil.h>
#include <rtm/ConnectionPolicy.h>

#include <gtest/gtest.h>

namespace {

TEST(YesNo, OneReaderForTheManagerAndThePorts)
{
    struct Case {
        const char* value;
        bool taken; // read as one of the two words
        bool result; // what a NO default reads it as
    } cases[] = {
        {"YES", true, true},    {"yes", true, true},  {"Yes", true, true},
        {" yEs\t", true, true}, {"NO", true, false},  {"no", true, false},
        {"No ", true, false},   {"ON", false, false}, {"on", false, false},
        {"true", false, false}, {"1", false, false},  {"0", false, false},
        {"yess", false, false}, {"Y", false, false},
    };
    const std::string key = "dataport.allow_dup_connection";
    const std::string line = "\" is not YES or NO; using the default (NO)";
    for (const auto& c : cases) {
        const std::string value = c.value;
        EXPECT_EQ(coil::isBoolWord(value), c.taken) << value;
        EXPECT_EQ(coil::toBool(value, "YES", "NO", false), c.result) << value;
        // Anything else falls back to the default given.
        EXPECT_EQ(coil::toBool(value, "YES", "NO", true), c.taken ? c.result : true) << value;

        std::string problem;
        EXPECT_EQ(RTC::readYesNo(key, value, false, problem), c.result) << value;
        EXPECT_EQ(problem.empty(), c.taken) << value;

        // The manager's check of rtc.conf.
        const std::vector<std::string> manager = RTC::checkKeys({{key, value, "-o"}});
        // A port reading the same value as a connection property.
        RTC::dataport::PolicyReading port =
            RTC::dataport::readConnectionPolicy({{key, value}}, RTC::dataport::Side::InPort);
        EXPECT_TRUE(port.refusal.empty()) << value << ": " << port.refusal;
        EXPECT_EQ(port.policy.allowDuplicates, c.result) << value;
        if (c.taken) {
            EXPECT_TRUE(manager.empty()) << value;
            EXPECT_TRUE(port.warnings.empty()) << value;
        } else {
            const std::string expected = key + " \"" + value + line;
            ASSERT_EQ(manager.size(), 1u) << value;
            EXPECT_EQ(manager[0], "-o: " + expected);
            ASSERT_EQ(port.warnings.size(), 1u) << value;
            EXPECT_EQ(port.warnings[0], expected);
        }
    }
}

} // namespace
