#include "OwnPortConnection.h"

#include <rtm/ConnectionRules.h>

namespace tune {

namespace {

std::string portProperty(const SDOPackage::NVList& list, const char* key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (std::string(list[i].name.in()) == key)
            return client::anyText(list[i].value);
    return "";
}

void setProperty(SDOPackage::NVList& list, const char* key, const char* value)
{
    CORBA::ULong at = list.length();
    list.length(at + 1);
    list[at].name = key;
    list[at].value <<= value;
}

} // namespace

std::string connectNewestOnly(client::Client& client, const std::string& spec, RTC::PortBase& own,
                              const char* data_type, const char* what, const char* connector_name,
                              std::string* connector_id)
{
    try {
        RTC::RTObject_var comp;
        RTC::PortService_var source = client.resolvePort(spec, comp.out());
        RTC::PortProfile_var profile = source->get_port_profile();
        std::string type = portProperty(profile->properties, "port.port_type");
        std::string written = portProperty(profile->properties, "dataport.data_type");
        if (type != "DataOutPort")
            return spec + " is not an OutPort";
        if (!RTC::dataport::sameDataType(written, data_type))
            return spec + " writes " + written + ", not " + what;
        RTC::ConnectorProfile connector;
        connector.name = connector_name;
        connector.connector_id = "";
        connector.ports.length(2);
        connector.ports[0] = RTC::PortService::_duplicate(source);
        connector.ports[1] = RTC::PortService::_duplicate(own.getPortRef());
        setProperty(connector.properties, "dataport.interface_type", "corba_cdr");
        setProperty(connector.properties, "dataport.dataflow_type", "push");
        setProperty(connector.properties, "dataport.data_type", written.c_str());
        // Only the newest record matters; the writer need not keep any others.
        setProperty(connector.properties, "dataport.subscription_type", "new");
        setProperty(connector.properties, "dataport.publisher.push_policy", "new");
        setProperty(connector.properties, "dataport.buffer.length", "1");
        setProperty(connector.properties, "dataport.buffer.write.full_policy", "overwrite");
        RTC::ReturnCode_t result = source->connect(connector);
        if (result != RTC::RTC_OK)
            return "cannot connect to " + spec + ": " + client::returnCodeName(result);
        *connector_id = connector.connector_id.in();
        return "";
    } catch (const client::Error& e) {
        return e.what();
    } catch (const CORBA::Exception& e) {
        return "cannot connect to " + spec + " (" + client::exceptionText(e) + ")";
    }
}

// The connection ends when the writer goes (its side drops it, or it no
// longer answers); the caller then connects again once it is back.
bool writerStillThere(RTC::PortBase& own, const std::string& connector_id)
{
    RTC::ConnectorProfileList_var connectors = own.get_connector_profiles();
    for (CORBA::ULong i = 0; i < connectors->length(); ++i) {
        if (connector_id != connectors[i].connector_id.in())
            continue;
        try {
            RTC::PortProfile_var peer = connectors[i].ports[0]->get_port_profile();
            return true;
        } catch (const CORBA::Exception&) {
            own.disconnect(connector_id.c_str());
            return false;
        }
    }
    return false;
}

} // namespace tune
