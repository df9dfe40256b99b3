// A value from outside (a file's line, an argument, a parameter) as it goes
// into a console line: a huge value must not make a huge line, and a line
// end inside it must not split the line.
#pragma once

#include <cstddef>
#include <string>

namespace coil {

constexpr std::size_t kLoggedValueLimit = 200;

// The value with control characters shown as '?'; beyond `limit` bytes only
// its first `limit` (backed off to a whole UTF-8 character) followed by
// "... (N characters)", N being the full length in bytes.
inline std::string loggedValue(const std::string& value, std::size_t limit = kLoggedValueLimit)
{
    std::size_t kept = value.size();
    if (kept > limit) {
        kept = limit;
        // Do not end inside a multi-byte character.
        while (kept > 0 && (static_cast<unsigned char>(value[kept]) & 0xC0) == 0x80)
            --kept;
    }
    std::string shown = value.substr(0, kept);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    if (kept < value.size())
        shown += "... (" + std::to_string(value.size()) + " characters)";
    return shown;
}

} // namespace coil
