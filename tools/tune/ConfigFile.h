// A component configuration file in the middleware's format: a comment line
// naming the component and the time, then "conf.default.NAME: VALUE" lines,
// which the component loads as its default set at start.
#pragma once

#include "RequestGuard.h"

#include <string>

namespace tune {

// "" when a value cannot be written so that it reads back the same (leading
// or trailing blanks, a trailing backslash, a line break), otherwise why.
std::string configFileProblem(const ParameterValues& values);

// The file's text; saved_at is the time as the comment should show it.
std::string configFileText(const std::string& component, const std::string& saved_at,
                           const ParameterValues& values);

// "2026-12-23 17:40:02 UTC" for the comment line.
std::string utcTimestamp();

// Writes text to path through a temporary file beside it, so a reader never
// sees half a file; "" on success, otherwise the reason.
std::string writeFileAtomically(const std::string& path, const std::string& text);

} // namespace tune
