// Process settings shared by the programs, and how their texts read.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace skyplan {

// "YES": the capture program stamps its records with the wall clock and the
// composer passes each record's stamp on to its composite. Off by default:
// then no component sets a time stamp.
constexpr const char* kTimestampsKey = "skyplan.timestamps";

// "yes", "true", "on" and "1" in any letter case.
inline bool settingIsTrue(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "yes" || lower == "true" || lower == "on" || lower == "1";
}

} // namespace skyplan
