// Whether a new connection joins the same ports as one a port already has
// (the middleware refuses such a duplicate unless allow_dup_connection).
#ifndef RTM_DATAPORT_DUPLICATECONNECTION_H
#define RTM_DATAPORT_DUPLICATECONNECTION_H

#include <rtm/PortBase.h>

#include <string>

namespace RTC {
namespace dataport {

// The id of a connection in `existing` whose ports are those of `candidate`
// in any order, or "" when there is none. Compares references locally.
std::string duplicateConnection(const ConnectorProfileList& existing,
                                const ConnectorProfile& candidate);

// Empty when the connection may be made; otherwise the port's refusal line.
// The connection's `dataport.allow_dup_connection` (or the process
// setting) allows a duplicate, and so does that property of either port.
std::string duplicateRefusal(const PortProfile& own, const ConnectorProfile& candidate,
                             bool allowed_by_connection);

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_DUPLICATECONNECTION_H
