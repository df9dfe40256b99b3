#include "FpsMeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using skyplan::FpsMeter;
using skyplan::WallTime;

namespace {

// A clock that the test moves forward by a fixed step before every record.
struct SteppedClock {
    std::int64_t nowUsec = 1700000000LL * 1000000;

    WallTime now() const { return WallTime{nowUsec / 1000000, nowUsec % 1000000}; }
};

// Publishes `records` records at a steady rate (record i at i / rate
// seconds, to the microsecond) and returns the lines the meter reports.
std::vector<std::string> publishAtRate(int records, double perSecond)
{
    SteppedClock clock;
    const std::int64_t start = clock.nowUsec;
    FpsMeter meter([&clock] { return clock.now(); });
    std::vector<std::string> lines;
    for (int i = 0; i < records; ++i) {
        clock.nowUsec = start + static_cast<std::int64_t>(i * 1e6 / perSecond + 0.5);
        if (const auto fps = meter.recordPublished())
            lines.push_back(skyplan::fpsLine(*fps));
    }
    return lines;
}

std::vector<std::string> publish(int records, std::int64_t stepUsec)
{
    return publishAtRate(records, 1e6 / static_cast<double>(stepUsec));
}

} // namespace

TEST(FpsMeter, ThirtyRecordsPerSecondReadsAsTheMeterAlwaysDid)
{
    // 100 records counted over the time of 101 intervals.
    EXPECT_EQ(publishAtRate(102, 30.0), std::vector<std::string>{"[MESSEGE]29.703FPS"});
}

TEST(FpsMeter, LinesFollowThe102ndCallAndEveryFurther101)
{
    const std::int64_t step = 100000; // 10 per second
    EXPECT_TRUE(publish(101, step).empty());
    EXPECT_EQ(publish(102, step).size(), 1u);
    EXPECT_EQ(publish(202, step).size(), 1u);
    EXPECT_EQ(publish(203, step).size(), 2u);
    EXPECT_EQ(publish(203, step)[1], "[MESSEGE]9.90099FPS");
}

TEST(FpsMeter, ElapsedTimeOutsideTheOpenRangeGivesNoLine)
{
    struct Case {
        double perSecond;
        bool line;
    };
    // 101 intervals last exactly 1 s, 1.01 s, 990 s, exactly 1000 s.
    const Case cases[] = {{101.0, false}, {100.0, true}, {0.102, true}, {0.101, false}};
    for (const Case& c : cases)
        EXPECT_EQ(publishAtRate(102, c.perSecond).size(), c.line ? 1u : 0u) << c.perSecond;
}

TEST(FpsMeter, ReferenceMovesOnEvenWhenNoLineIsWritten)
{
    SteppedClock clock;
    FpsMeter meter([&clock] { return clock.now(); });
    std::vector<std::string> lines;
    for (int i = 0; i < 203; ++i) {
        if (const auto fps = meter.recordPublished())
            lines.push_back(skyplan::fpsLine(*fps));
        // First 101 intervals fast (no line), the next 101 at 20 per second.
        clock.nowUsec += i < 101 ? 1000 : 50000;
    }
    EXPECT_EQ(lines, std::vector<std::string>{"[MESSEGE]19.802FPS"});
}
