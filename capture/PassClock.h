#pragma once
// The one clock that paces the capture pass: at a fixed frame rate, or at
// the times a recording's stamps.csv gives. Pure logic; the caller sleeps.

#include <chrono>
#include <string>
#include <vector>

namespace skyplan {

class PassClock {
public:
    using Clock = std::chrono::steady_clock;

    struct Pass {
        long frame; // the frame this pass shows (a scene camera's frame index)
        Clock::time_point due; // when it may begin; in the past when it is late
    };

    // framesPerSecond frames a second from `start`.
    PassClock(double framesPerSecond, Clock::time_point start);
    // Frame i at start + offsets[i] (offsets ascending, the first 0); after
    // the last one the recording starts again one mean frame period later.
    PassClock(std::vector<Clock::duration> offsets, Clock::time_point start);

    // The next pass at `now`. At a fixed rate it is the newest frame due and not
    // shown yet, else the next one (a camera drops the frames a slow reader
    // misses). A recording gives every frame in turn; after a stall of more
    // than a second its timing starts again from now, with no burst.
    Pass next(Clock::time_point now);

    Clock::duration period() const { return m_period; }

private:
    Clock::duration m_period;
    std::vector<Clock::duration> m_offsets; // empty: fixed rate
    Clock::time_point m_start;
    long m_frame = -1; // shown last
};

// The recording's times, in seconds, from the lines of a stamps.csv
// ("record number, record stamp, arrival time"): the records' stamps, or
// their arrival times when some record carries no stamp (0). A first line that is not a number
// is a header. False with *error naming the line for anything else.
bool parseStampsCsv(const std::string& text, std::vector<double>& seconds, std::string* error);

// Offsets from the first time; a time earlier than the one before counts as
// the same instant.
std::vector<PassClock::Clock::duration> offsetsFromTimes(const std::vector<double>& seconds);

} // namespace skyplan
