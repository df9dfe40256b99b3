// The settings our three programs read from rtc.conf or -o beside the
// runtime's. The programs share one rtc.conf, so each declares them all:
// none reports another's keys as unknown.
#pragma once

#include <rtm/Manager.h>

namespace skyplan {

void declareProgramSettings(RTC::Manager& manager);

} // namespace skyplan
