// The manager's TLS at start-up: settings from its configuration, handed to
// the ORB before it starts; a TLS set-up that cannot work ends the program
// with one line per problem rather than falling back to plain IIOP.
#pragma once

#include <rtm/SecureTransport.h>

#include <string>
#include <utility>
#include <vector>

namespace RTC {

tls::Settings startTlsOrExit(const coil::Properties& config,
                             const std::vector<std::pair<std::string, std::string>>& overrides);

} // namespace RTC
