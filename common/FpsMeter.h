// The frame-rate report: how many records per second a component publishes.
//
// Every 101 published records (counted from the first) the meter measures
// the time they took and, when it lies strictly between 1 s and 1000 s,
// reports 100 divided by it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace skyplan {

// Wall-clock time: seconds and microseconds since 1970-01-01 UTC.
struct WallTime {
    std::int64_t sec = 0;
    std::int64_t usec = 0;
};

using WallClock = std::function<WallTime()>;

double secondsBetween(const WallTime& earlier, const WallTime& later);

class FpsMeter {
public:
    explicit FpsMeter(WallClock clock)
        : m_clock(std::move(clock))
    { }

    // Counts one published record; gives the figure when a line is due.
    std::optional<double> recordPublished();

private:
    WallClock m_clock;
    bool m_started = false;
    WallTime m_reference;
    std::uint8_t m_counter = 0;
};

// "[MESSEGE]<fps>FPS" with the stream's default floating-point format.
std::string fpsLine(double fps);

// Counts one published record on the process-wide meter (the middleware's
// time of day) and prints the line when one is due. Execution-context thread only.
void reportFps();

} // namespace skyplan
