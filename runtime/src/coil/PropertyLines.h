// The line reader behind coil::Properties::load, also used where a key's
// line number matters (reports about rtc.conf).
#pragma once

#include <functional>
#include <istream>
#include <string>

namespace coil {

// Calls entry(key, value, line) for each "key: value" / "key = value" entry
// in order; line is the 1-based line where the entry begins. '#' and '!'
// begin comments, a trailing backslash continues a line. Returns false on a
// read error.
bool readPropertyLines(
    std::istream& in,
    const std::function<void(const std::string& key, const std::string& value, int line)>& entry);

} // namespace coil
