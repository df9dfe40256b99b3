// Which provider's reference a service consumer takes from a connection's
// properties, as the middleware's ports look it up. Pure: no ORB.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace RTC {

struct ConsumerLookup {
    std::string ior; // "" when the connection offers none to take
    std::string why; // then: the reason, for one line
};

// port_name is the consumer's port profile name ("Comp0.Port"); properties
// are the connection's string properties in order; own_iors the references
// the consumer's own port provides (never taken). In order: the entry
// "<comp>.port.<port>.required.<type>.<instance>" naming a provider key (or
// holding an IOR), the older "port.<type>.<instance>", the one provider of
// the type the connection offers.
ConsumerLookup lookUpProvider(const std::string& port_name, const std::string& type_name,
                              const std::string& instance_name,
                              const std::vector<std::pair<std::string, std::string>>& properties,
                              const std::vector<std::string>& own_iors);

// "<component>.port.<port>.<polarity>.<type>.<instance>" of a port profile
// name "<component>.<port>".
std::string qualifiedInterfaceKey(const std::string& port_name, const char* polarity,
                                  const std::string& type_name, const std::string& instance_name);

} // namespace RTC
