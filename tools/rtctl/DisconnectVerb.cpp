// disconnect: every connection that joins two ports, every connection of
// one port, or every connection of a component's ports.
#include "PortConnection.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <client/SystemSnapshot.h>

#include <iostream>

namespace rtctl {

namespace {

// Whether the connection runs between a and b: two different entries of
// its port list are a and b. Naming one port twice matches only a
// connection that lists that port twice, never all of its connections.
bool joinsBothPorts(const RTC::ConnectorProfile& connector, RTC::PortService_ptr a,
                    RTC::PortService_ptr b)
{
    auto is = [](RTC::PortService_ptr entry, RTC::PortService_ptr port) {
        try {
            return entry->_is_equivalent(port);
        } catch (const CORBA::Exception&) {
            return false; // an unreachable port is neither
        }
    };
    const CORBA::ULong count = connector.ports.length();
    for (CORBA::ULong i = 0; i < count; ++i) {
        if (!is(connector.ports[i], a))
            continue;
        for (CORBA::ULong j = 0; j < count; ++j)
            if (j != i && is(connector.ports[j], b))
                return true;
    }
    return false;
}

// The connections of one port, ended; how many there were.
std::size_t disconnectAll(RTC::PortService_ptr port, const std::string& label)
{
    std::size_t count = 0;
    try {
        RTC::ConnectorProfileList_var connectors = port->get_connector_profiles();
        count = connectors->length();
        if (count == 0)
            return 0;
        RTC::ReturnCode_t result = port->disconnect_all();
        if (result != RTC::RTC_OK)
            throw Error("cannot disconnect " + label + ": " + returnCodeName(result));
    } catch (const CORBA::Exception& e) {
        throw Error(label + ": the port does not answer (" + exceptionText(e) + ")");
    }
    return count;
}

std::string portLabel(RTC::PortService_ptr port)
{
    RTC::PortProfile_var profile = port->get_port_profile();
    return portSpecFromProfileName(profile->name.in());
}

void sayDisconnected(std::size_t count, const std::string& what)
{
    std::cout << "disconnected " << count << " connection" << (count == 1 ? "" : "s") << " of "
              << what << std::endl;
}

int disconnectVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.size() == 1) {
        std::string component, port_name;
        if (splitPortSpec(args[0], component, port_name)) {
            RTC::RTObject_var comp;
            RTC::PortService_var port = client.resolvePort(args[0], comp.out());
            sayDisconnected(disconnectAll(port, args[0]), args[0]);
            return 0;
        }
        RTC::RTObject_var comp = client.resolveComponent(args[0]);
        sayDisconnected(disconnectPortsOf(comp, args[0]), args[0]);
        return 0;
    }
    if (args.size() != 2)
        throw UsageError("disconnect takes COMP:PORT COMP:PORT, COMP:PORT or COMP");
    PortInfo a = describePort(client, args[0]);
    PortInfo b = describePort(client, args[1]);

    std::vector<std::string> ids;
    try {
        RTC::ConnectorProfileList_var connectors = a.ref->get_connector_profiles();
        for (CORBA::ULong i = 0; i < connectors->length(); ++i)
            if (joinsBothPorts(connectors[i], a.ref, b.ref))
                ids.push_back(connectors[i].connector_id.in());
    } catch (const CORBA::Exception& e) {
        throw Error(args[0] + ": the port does not answer (" + exceptionText(e) + ")");
    }
    if (ids.empty())
        throw Error(args[0] + " and " + args[1] + " are not connected");
    for (const std::string& id : ids) {
        RTC::ReturnCode_t result = a.ref->disconnect(id.c_str());
        if (result != RTC::RTC_OK)
            throw Error("cannot disconnect " + args[0] + " from " + args[1] + ": " +
                        returnCodeName(result));
    }
    return 0;
}

} // namespace

std::size_t disconnectPortsOf(RTC::RTObject_ptr comp, const std::string& label)
{
    RTC::PortServiceList_var ports;
    try {
        ports = comp->get_ports();
    } catch (const CORBA::Exception& e) {
        throw Error(label + " does not answer (" + exceptionText(e) + ")");
    }
    std::size_t count = 0;
    for (CORBA::ULong i = 0; i < ports->length(); ++i) {
        std::string name = label;
        try {
            name = portLabel(ports[i]);
        } catch (const CORBA::Exception&) { }
        count += disconnectAll(ports[i], name);
    }
    return count;
}

void registerDisconnectVerb(VerbTable& table)
{
    table.add({"disconnect", "COMP:PORT [COMP:PORT] | COMP",
               "disconnect two ports, every connection of a port, or of a component",
               disconnectVerb,
               "  COMP:PORT COMP:PORT  the connections between the two ports\n"
               "  COMP:PORT            every connection of the port\n"
               "  COMP                 every connection of every port of the component\n",
               "connections"});
}

} // namespace rtctl
