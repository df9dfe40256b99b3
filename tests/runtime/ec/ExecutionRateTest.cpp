// The rates an execution context accepts, and configured rates as text.
#include "ec/ExecutionRate.h"

#include <gtest/gtest.h>

#include <limits>

namespace RTC {
namespace {

TEST(ExecutionRate, BoundsAreInclusiveAndRefuseNonFiniteValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double hz : {0.01, 0.5, 1000.0, 10000.0})
        EXPECT_TRUE(isAcceptedRate(hz)) << hz;
    for (double hz : {0.0, -1.0, 1e-9, 0.00999, 10000.01, 1e9, inf, -inf, nan})
        EXPECT_FALSE(isAcceptedRate(hz)) << hz;
}

TEST(ExecutionRate, ConfiguredTextGivesTheRateOrTheDefaultWithOneProblem)
{
    struct Case {
        const char* text;
        double rate;
        bool problem;
    };
    const Case cases[] = {
        {"100", 100.0, false},     {" 12.5 ", 12.5, false}, {"0.01", 0.01, false},
        {"10000", 10000.0, false}, {"", 1000.0, false},     {"0", 1000.0, true},
        {"-5", 1000.0, true},      {"1e-9", 1000.0, true},  {"1e9", 1000.0, true},
        {"inf", 1000.0, true},     {"nan", 1000.0, true},   {"abc", 1000.0, true},
        {"100Hz", 1000.0, true},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_DOUBLE_EQ(rateFromText(c.text, problem), c.rate) << c.text;
        EXPECT_EQ(!problem.empty(), c.problem) << c.text << ": " << problem;
        if (c.problem) {
            EXPECT_NE(problem.find(std::string("\"") + c.text + "\""), std::string::npos)
                << problem;
        }
    }
}

} // namespace
} // namespace RTC
