// Process settings shared by the programs, and how their texts read.
#pragma once

#include <coil/stringutil.h>

#include <string>

namespace skyplan {

// "YES": the capture program stamps its records with the wall clock and the
// composer passes each record's stamp on to its composite. Off by default:
// then no component sets a time stamp.
constexpr const char* kTimestampsKey = "skyplan.timestamps";

// A yes/no setting of the programs, off unless YES (any letter case), read
// by the middleware's one reader.
inline bool settingIsTrue(const std::string& text)
{
    return coil::toBool(text, "YES", "NO", false);
}

} // namespace skyplan
