// The time-stamp setting the programs share: with "skyplan.timestamps: YES"
// in rtc.conf the capture program stamps its records with the wall clock and
// the composer passes each record's stamp on to its composite. Off by default:
// then no component sets a time stamp.
#pragma once

#include <string>
#include <strings.h>

namespace skyplan {

constexpr const char* kTimestampsKey = "skyplan.timestamps";

// YES in any case turns such a setting on; anything else, or no value, leaves it off.
inline bool isYes(const std::string& value) { return strcasecmp(value.c_str(), "YES") == 0; }

}  // namespace skyplan
