// How rtctl names things, without the ORB: component paths, COMP:PORT,
// port names and integer arguments.
#pragma once

#include <cstdint>
#include <string>

namespace client {

struct ComponentPath {
    std::string nameServer; // "host:port"
    std::string namePath; // "host.host_cxt/Comp0.rtc", or "Comp0.rtc" for a short name
    bool shortName = false; // search every context for namePath
};

// "/host:port/a.host_cxt/Comp0.rtc" (naming service given), "a.host_cxt/Comp0.rtc"
// (in the default naming service), "Comp0" or "Comp0.rtc" (searched for).
// A naming service without a port gets 2809. False for an empty path.
bool parseComponentPath(const std::string& spec, const std::string& default_ns, ComponentPath& out);

// "COMP:PORT" split at the last colon that is not part of the naming
// service address. False when there is no port part.
bool splitPortSpec(const std::string& spec, std::string& component, std::string& port);

// A port profile's name ("Comp0.Port") matches "Port" and "Comp0.Port".
bool portNameMatches(const std::string& profile_name, const std::string& wanted);

// A decimal 32-bit signed integer, the whole text.
bool parseInt32(const std::string& text, std::int32_t& value);

// "host:port" with 2809 added when the port is missing.
std::string withDefaultPort(const std::string& address);

} // namespace client
