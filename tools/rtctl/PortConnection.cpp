#include "PortConnection.h"

#include "VerbTable.h"

#include <rtm/ConnectionPolicy.h>
#include <rtm/ConnectionRules.h>
#include <rtm/DuplicateConnection.h>

#include <coil/stringutil.h>

#include <iostream>

namespace rtctl {

const char* const kCameraImageType = "IDL:RTC/CameraImage:1.0";
const char* const kMultiCameraImagesType = "IDL:RTC/MultiCameraImages:1.0";

namespace {

std::string property(const SDOPackage::NVList& list, const std::string& key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (key == list[i].name.in())
            return anyText(list[i].value);
    return "";
}

void setProperty(SDOPackage::NVList& list, const std::string& key, const std::string& value)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        if (key == list[i].name.in()) {
            list[i].value <<= value.c_str();
            return;
        }
    }
    CORBA::ULong at = list.length();
    list.length(at + 1);
    list[at].name = key.c_str();
    list[at].value <<= value.c_str();
}

} // namespace

PortInfo describePort(Client& client, const std::string& label)
{
    PortInfo info;
    info.label = label;
    RTC::RTObject_var comp;
    info.ref = client.resolvePort(label, comp.out());
    try {
        info.profile = info.ref->get_port_profile();
        info.portType = property(info.profile->properties, "port.port_type");
        info.dataType = property(info.profile->properties, "dataport.data_type");
    } catch (const CORBA::Exception& e) {
        throw Error(label + ": the port does not answer (" + exceptionText(e) + ")");
    }
    return info;
}

bool isDataPort(const PortInfo& port)
{
    return port.portType == "DataInPort" || port.portType == "DataOutPort";
}

Properties dataPortDefaults(const std::string& data_type)
{
    return {{"dataport.interface_type", "corba_cdr"},
            {"dataport.dataflow_type", "push"},
            {"dataport.subscription_type", "flush"},
            {"dataport.data_type", data_type}};
}

void checkDataPortPair(const PortInfo& a, const PortInfo& b)
{
    if (!isDataPort(a) || !isDataPort(b))
        return;
    if (a.portType == b.portType)
        throw Error("cannot connect " + a.label + " to " + b.label + ": both are " + a.portType +
                    "s");
    if (!RTC::dataport::sameDataType(a.dataType, b.dataType))
        throw Error("cannot connect " + a.label + " (" + a.dataType + ") to " + b.label + " (" +
                    b.dataType + "): the data types differ");
}

void checkConnectionProperties(const Properties& properties)
{
    RTC::dataport::PropertyMap map(properties.begin(), properties.end());
    for (auto side : {RTC::dataport::Side::OutPort, RTC::dataport::Side::InPort}) {
        RTC::dataport::PolicyReading reading = RTC::dataport::readConnectionPolicy(map, side);
        if (!reading.refusal.empty())
            throw Error("cannot connect: " + reading.refusal);
        if (side == RTC::dataport::Side::OutPort)
            for (const std::string& warning : reading.warnings)
                if (warning.compare(0, 7, "unknown") == 0)
                    std::cerr << "rtctl: warning: " << warning << "\n";
    }
}

std::string connectPorts(const std::string& name, const std::vector<RTC::PortService_ptr>& ports,
                         const Properties& properties, const std::string& what)
{
    RTC::ConnectorProfile profile;
    profile.name = name.c_str();
    profile.connector_id = "";
    profile.ports.length(ports.size());
    for (CORBA::ULong i = 0; i < ports.size(); ++i)
        profile.ports[i] = RTC::PortService::_duplicate(ports[i]);
    for (const auto& entry : properties)
        setProperty(profile.properties, entry.first, entry.second);
    RTC::ReturnCode_t result;
    try {
        result = ports[0]->connect(profile);
    } catch (const CORBA::Exception& e) {
        throw Error("cannot connect " + what + " (" + exceptionText(e) + ")");
    }
    if (result != RTC::RTC_OK)
        throw Error("cannot connect " + what + ": the ports answered " + returnCodeName(result) +
                    " (their components' output says why)");
    return profile.connector_id.in();
}

Properties ownConnectionProperties(const std::string& data_type, const Properties& overrides)
{
    Properties properties = withOverrides(dataPortDefaults(data_type), overrides);
    checkConnectionProperties(properties);
    return properties;
}

void checkDuplicate(const PortInfo& a, const PortInfo& b, const Properties& properties)
{
    bool allowed_by_connection = false;
    for (const auto& entry : properties)
        if (entry.first == "dataport.allow_dup_connection")
            allowed_by_connection = coil::toBool(entry.second, "YES", "NO", false);
    RTC::ConnectorProfile candidate;
    candidate.connector_id = "";
    candidate.ports.length(2);
    candidate.ports[0] = RTC::PortService::_duplicate(a.ref.in());
    candidate.ports[1] = RTC::PortService::_duplicate(b.ref.in());
    if (RTC::dataport::duplicateRefusal(a.profile.in(), candidate, allowed_by_connection).empty())
        return;
    const std::string existing =
        RTC::dataport::duplicateConnection(a.profile->connector_profiles, candidate);
    throw Error(a.label + " and " + b.label + " are already connected (connection " + existing +
                "); --property dataport.allow_dup_connection=YES makes a second connection");
}

} // namespace rtctl
