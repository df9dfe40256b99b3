// Connecting one of this tool's own InPorts to a component's OutPort for the
// newest record only (the writer keeps no others), and noticing when the
// writer has gone. Shared by the composite stream and the capture link.
#pragma once

#include <client/Client.h>

#include <rtm/PortBase.h>

#include <string>

namespace tune {

// Connects own to the OutPort named by spec ("COMP:PORT") when it writes
// data_type; "" on success with the connector's id in *connector_id,
// otherwise why not ("X is not an OutPort", "X writes T, not <what>").
std::string connectNewestOnly(client::Client& client, const std::string& spec, RTC::PortBase& own,
                              const char* data_type, const char* what, const char* connector_name,
                              std::string* connector_id);

// Whether the connection connector_id of own still reaches its writer; one
// that no longer does is dropped from own's side.
bool writerStillThere(RTC::PortBase& own, const std::string& connector_id);

} // namespace tune
