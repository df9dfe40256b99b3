#include "FpsMeter.h"

#include <coil/Time.h>

#include "Console.h"

namespace skyplan {

namespace {

WallTime middlewareTimeOfDay()
{
    const coil::TimeValue now = coil::gettimeofday();
    return WallTime{static_cast<std::int64_t>(now.sec()), static_cast<std::int64_t>(now.usec())};
}

} // namespace

void reportFps()
{
    // One meter for the life of the process: deactivation does not reset it.
    static FpsMeter meter(middlewareTimeOfDay);
    if (const auto fps = meter.recordPublished())
        standardConsole().line(fpsLine(*fps));
}

} // namespace skyplan
