// The last word on how long a stop may take: once armed, a process that is
// still there after the limit says what it was doing and ends (status 1).
// Every remote call of a stop is bounded already; this covers what is not
// ours to bound (a component's own onFinalize, say).
#pragma once

#include <chrono>

namespace RTC {

// The first call starts the clock; later calls change nothing.
void armStopWatchdog(std::chrono::milliseconds limit);

// What the stop is doing now, for the watchdog's line.
void noteStopStep(const char* step);

} // namespace RTC
