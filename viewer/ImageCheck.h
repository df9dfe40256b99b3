#pragma once
// The size test every incoming image must pass before it is shown.

#include <cstdint>
#include <ostream>
#include <string>

namespace skyplan {

// True when a width x height image may be shown. A refusal writes one line,
// beginning with the window title in brackets, to `err`.
bool checkImageSize(std::uint16_t width, std::uint16_t height, const std::string& title,
                    std::ostream& err);

} // namespace skyplan
