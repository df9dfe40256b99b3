// The runtime's console lines: one line each on standard error, prefixed
// "[rtm]". Errors always print; information only with logger.enable.
#pragma once

#include <string>

namespace RTC {
namespace log {

void setInfoEnabled(bool enabled);
void info(const std::string& line);
void error(const std::string& line);

} // namespace log
} // namespace RTC
