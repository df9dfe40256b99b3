// The pass clock: fixed rate like a camera, a recording's own timing, and
// the stamps.csv it comes from.
#include <gtest/gtest.h>

#include "PassClock.h"

using skyplan::PassClock;
using namespace std::chrono_literals;

namespace {

const PassClock::Clock::time_point t0{};

TEST(PassClock, FixedRateGivesTheNewestFrameOrWaitsForTheNext)
{
    PassClock clock(25.0, t0); // 40 ms a frame
    struct Step {
        std::chrono::milliseconds now;
        long frame;
        std::chrono::milliseconds due;
    };
    const Step steps[] = {
        {0ms, 0, 0ms}, // frame 0 is due at the start
        {1ms, 1, 40ms}, // asked again at once: wait for frame 1
        {41ms, 2, 80ms}, // frame 1 was shown: frame 2 next
        {205ms, 5, 200ms}, // a slow reader: frames 3 and 4 are dropped
        {206ms, 6, 240ms},
    };
    for (const Step& step : steps) {
        const PassClock::Pass pass = clock.next(t0 + step.now);
        EXPECT_EQ(pass.frame, step.frame) << "at " << step.now.count() << " ms";
        EXPECT_EQ(pass.due, t0 + step.due) << "at " << step.now.count() << " ms";
    }
}

TEST(PassClock, RecordingKeepsItsTimingLoopsAndRestartsAfterAStall)
{
    PassClock clock({0ms, 30ms, 70ms, 100ms}, t0); // mean period 100/3 ms
    EXPECT_EQ(clock.next(t0).due, t0);
    EXPECT_EQ(clock.next(t0).due, t0 + 30ms);
    EXPECT_EQ(clock.next(t0 + 50ms).due, t0 + 70ms); // every record in turn, none dropped
    EXPECT_EQ(clock.next(t0 + 80ms).due, t0 + 100ms);
    // The next lap begins one mean period after the last record.
    const PassClock::Pass lap = clock.next(t0 + 101ms);
    EXPECT_EQ(lap.frame, 4);
    EXPECT_EQ(lap.due, t0 + 100ms + clock.period());
    // Three seconds late: start again from now rather than rushing through.
    const PassClock::Pass late = clock.next(t0 + 3s);
    EXPECT_EQ(late.due, t0 + 3s);
    EXPECT_EQ(clock.next(t0 + 3s).due, t0 + 3s + 40ms); // records 1 and 2 stay 40 ms apart
}

TEST(StampsCsv, StampsOrArrivalsOrAClearError)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::vector<double> seconds;
        const char* error;
    };
    const Case cases[] = {
        {"stamps with header",
         "record,stamp,arrival\n0,100.5,100.51\n1,100.533,100.54\n",
         true,
         {100.5, 100.533},
         ""},
        {"CRLF, spaces, no arrival", "0, 7.25\r\n1, 7.5\r\n\n", true, {7.25, 7.5}, ""},
        {"unstamped: arrival times", "0,0,50.0\n1,0,50.04\n", true, {50.0, 50.04}, ""},
        {"one unstamped record: arrival times", "0,9.0,50.0\n1,0,50.04\n", true, {50.0, 50.04}, ""},
        {"bad line",
         "0,1.0,1.0\n1,x,2\n",
         false,
         {},
         "line 2: expected record number, stamp, arrival time"},
        {"header only", "record,stamp,arrival\n", false, {}, "no records"},
    };
    for (const Case& c : cases) {
        std::vector<double> seconds;
        std::string error;
        EXPECT_EQ(skyplan::parseStampsCsv(c.text, seconds, &error), c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(seconds, c.seconds) << c.name;
        else
            EXPECT_EQ(error, c.error) << c.name;
    }
    // Offsets from the first time; a time that goes back counts as no time.
    const auto offsets = skyplan::offsetsFromTimes({10.0, 10.5, 10.25, 11.0});
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[1], 500ms);
    EXPECT_EQ(offsets[2], 500ms);
    EXPECT_EQ(offsets[3], 1000ms);
}

} // namespace
