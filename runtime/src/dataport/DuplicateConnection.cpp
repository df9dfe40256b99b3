#include <rtm/DuplicateConnection.h>

#include <rtm/ConnectionPolicy.h>
#include "dataport/ProfileProperties.h"

#include <coil/stringutil.h>

#include <vector>

namespace RTC {
namespace dataport {

namespace {

bool listed(const PortServiceList& ports, PortService_ptr port)
{
    for (CORBA::ULong i = 0; i < ports.length(); ++i) {
        try {
            if (ports[i]->_is_equivalent(port))
                return true;
        } catch (const CORBA::Exception&) { }
    }
    return false;
}

bool samePorts(const PortServiceList& a, const PortServiceList& b)
{
    if (a.length() == 0 || a.length() != b.length())
        return false;
    for (CORBA::ULong i = 0; i < a.length(); ++i)
        if (!listed(b, a[i]))
            return false;
    for (CORBA::ULong i = 0; i < b.length(); ++i)
        if (!listed(a, b[i]))
            return false;
    return true;
}

} // namespace

std::string duplicateConnection(const ConnectorProfileList& existing,
                                const ConnectorProfile& candidate)
{
    const std::string id(candidate.connector_id);
    for (CORBA::ULong i = 0; i < existing.length(); ++i) {
        if (id == existing[i].connector_id.in())
            continue; // the same connection made again
        if (samePorts(existing[i].ports, candidate.ports))
            return existing[i].connector_id.in();
    }
    return std::string();
}

std::string duplicateRefusal(const PortProfile& own, const ConnectorProfile& candidate,
                             bool allowed_by_connection)
{
    if (allowed_by_connection ||
        coil::toBool(stringProperty(own.properties, "dataport.allow_dup_connection"), "YES", "NO",
                     false))
        return std::string();
    std::string existing = duplicateConnection(own.connector_profiles, candidate);
    if (existing.empty())
        return std::string();
    // Either port may allow it: ask the others, now that it matters.
    for (CORBA::ULong i = 0; i < candidate.ports.length(); ++i) {
        try {
            if (candidate.ports[i]->_is_equivalent(own.port_ref))
                continue;
            PortProfile_var other = candidate.ports[i]->get_port_profile();
            if (coil::toBool(stringProperty(other->properties, "dataport.allow_dup_connection"),
                             "YES", "NO", false))
                return std::string();
        } catch (const CORBA::Exception&) { }
    }
    return "the two ports are already connected (connection " + existing +
        "); dataport.allow_dup_connection YES allows a second connection";
}

} // namespace dataport
} // namespace RTC
