// A port's connection_limit and max_record_size from its component's properties.
#include "component/ComponentPortLimits.h"

#include <gtest/gtest.h>

namespace {

coil::Properties properties(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    coil::Properties p;
    for (const auto& entry : entries)
        p.setProperty(entry.first, entry.second);
    return p;
}

TEST(PortLimits, ConnectionLimitPerPortThenPerComponentThenDefault)
{
    struct Case {
        coil::Properties component;
        const char* type;
        int limit;
        bool problem;
    };
    const Case cases[] = {
        {properties({}), "DataInPort", 32, false},
        {properties({{"port.connection_limit", "4"}}), "CorbaPort", 4, false},
        {properties({{"port.connection_limit", "4"}, {"port.inport.in.connection_limit", "2"}}),
         "DataInPort", 2, false},
        {properties({{"port.outport.in.connection_limit", "2"}}), "DataInPort", 32,
         false}, // another kind's key
        {properties({{"port.corbaport.in.connection_limit", "-1"}}), "CorbaPort", -1, false},
        {properties({{"port.connection_limit", "many"}}), "DataOutPort", 32, true},
        {properties({{"port.connection_limit", "-2"}}), "DataOutPort", 32, true},
        {properties({{"port.connection_limit", "3x"}}), "DataOutPort", 32, true},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(RTC::connectionLimitSetting(c.component, c.type, "in", 32, problem), c.limit)
            << c.type;
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
}

TEST(PortLimits, MaxRecordSizePerPortThenForAllInPorts)
{
    std::string problem;
    EXPECT_EQ(RTC::maxRecordSizeSetting(properties({}), "in", 2097152, problem), 2097152u);
    EXPECT_EQ(RTC::maxRecordSizeSetting(properties({{"port.inport.max_record_size", "1000"}}), "in",
                                        5, problem),
              1000u);
    EXPECT_EQ(RTC::maxRecordSizeSetting(properties({{"port.inport.max_record_size", "1000"},
                                                    {"port.inport.in.max_record_size", "20"}}),
                                        "in", 5, problem),
              20u);
    EXPECT_TRUE(problem.empty());
    EXPECT_EQ(RTC::maxRecordSizeSetting(properties({{"port.inport.max_record_size", "0"}}), "in", 5,
                                        problem),
              5u);
    EXPECT_NE(problem.find("port.inport.max_record_size \"0\""), std::string::npos) << problem;
}

} // namespace
