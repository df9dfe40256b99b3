// Ports as the data-port verbs see them, and connections between them made
// with the runtime's own rules (types, properties, duplicates), so rtctl
// refuses readably what the ports would refuse.
#pragma once

#include "VerbOptions.h"

#include "VerbTable.h"

#include <client/Client.h>

#include <string>
#include <vector>

namespace rtctl {

extern const char* const kCameraImageType;
extern const char* const kMultiCameraImagesType;

struct PortInfo {
    std::string label; // as typed: "Comp0:port"
    RTC::PortService_var ref;
    RTC::PortProfile_var profile;
    std::string portType; // "DataInPort", "DataOutPort", "CorbaPort", ...
    std::string dataType; // data ports only
};

PortInfo describePort(Client& client, const std::string& label);
bool isDataPort(const PortInfo& port);

// The properties a data-port connection starts from; --property entries
// given by the operator replace them.
Properties dataPortDefaults(const std::string& data_type);

// Refuses, with the reason, what the ports would refuse less readably.
void checkDataPortPair(const PortInfo& a, const PortInfo& b);
// Refuses, with the key and value, a property the ports would refuse, and
// warns of the keys they would pass over.
void checkConnectionProperties(const Properties& properties);
// Refuses a second connection of the same two ports unless a port or the
// connection allows it, as the ports do.
void checkDuplicate(const PortInfo& a, const PortInfo& b, const Properties& properties);

// Connects the ports; the new connection's id. `what` names it in errors.
std::string connectPorts(const std::string& name, const std::vector<RTC::PortService_ptr>& ports,
                         const Properties& properties, const std::string& what);

// The properties of a connection between a port of rtctl's own and a port
// carrying data_type: the defaults under the operator's --property entries,
// refused here as the ports would refuse them.
Properties ownConnectionProperties(const std::string& data_type, const Properties& overrides);

} // namespace rtctl
