// disconnect: every connection that joins the two ports.
#include "PortConnection.h"
#include "VerbOptions.h"
#include "VerbTable.h"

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

int disconnectVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw UsageError("disconnect takes two ports");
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

void registerDisconnectVerb(VerbTable& table)
{
    table.add({"disconnect", "COMP:PORT COMP:PORT", "disconnect two ports", disconnectVerb});
}

} // namespace rtctl
