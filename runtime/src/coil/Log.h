// The runtime's own lines, "[rtm] ..." (after the time when
// logger.date_format is not empty), on standard error or in the files of
// logger.file_name. logger.log_level sets how much is written (INFO by
// default); logger.enable NO keeps information and debug lines back, but
// warnings and errors still print.
#pragma once

#include <coil/Properties.h>

#include <string>
#include <vector>

namespace RTC {
namespace log {

enum class Level { Silent, Fatal, Error, Warn, Info, Debug, Trace, Verbose, Paranoid };

// "SILENT" ... "PARANOID" in any case; false when text is none of them.
bool parseLevel(const std::string& text, Level& level);

// Applies logger.enable, logger.log_level, logger.date_format and
// logger.file_name (comma-separated; %p is the process id; "stderr" and
// "stdout" name those streams). Returns one line for each file that cannot
// be opened; those lines' output stays on standard error.
std::vector<std::string> configure(const coil::Properties& config, long pid);

// "logger.file_name" with %p replaced.
std::string expandFileName(const std::string& pattern, long pid);

void setInfoEnabled(bool enabled);
void error(const std::string& line);
void warn(const std::string& line);
void info(const std::string& line);
void debug(const std::string& line);

} // namespace log
} // namespace RTC
