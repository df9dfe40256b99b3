// The key wait's pacing: waits begin at least the interval apart, and a
// cycle already paced at that interval does not sleep.
#include <gtest/gtest.h>

#include "EventPolling.h"

namespace skyplan {
namespace {

using std::chrono::milliseconds;

TEST(WaitPacing, SleepsOnlyWhatIsLeftOfTheIntervalSinceThePreviousWaitBegan)
{
    const milliseconds interval(10);
    ViewerClock::time_point t = ViewerClock::now();
    WaitPacing pacing;
    EXPECT_EQ(pacing.begin(t, interval), ViewerClock::duration::zero()) << "first wait";
    const struct {
        milliseconds sincePreviousBegin;
        milliseconds sleep;
    } cases[] = {
        {milliseconds(10), milliseconds(0)}, // the execution context's own tick
        {milliseconds(3), milliseconds(7)}, // woken early, by a record
        {milliseconds(10), milliseconds(0)}, // and on the tick again: no sleep carried over
        {milliseconds(9), milliseconds(0)}, // less than the shortest sleep left
        {milliseconds(25), milliseconds(0)}, // a slow cycle
        {milliseconds(0), milliseconds(10)},
    };
    for (const auto& c : cases) {
        t += c.sincePreviousBegin;
        EXPECT_EQ(pacing.begin(t, interval), ViewerClock::duration(c.sleep))
            << c.sincePreviousBegin.count() << " ms after the previous wait began";
    }
}

} // namespace
} // namespace skyplan
