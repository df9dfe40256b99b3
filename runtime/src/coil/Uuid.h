// Random identifiers for connector profiles (RFC 4122 version 4 layout).
#pragma once

#include <string>

namespace RTC {

std::string newUuid();

} // namespace RTC
