#include <rtm/CorbaPort.h>
#include <rtm/Manager.h>

#include "coil/Log.h"
#include "component/ServantRelease.h"

namespace RTC {

namespace {

// The older form, in the port profile and the connector profile.
std::string providerKey(const std::string& type_name, const std::string& instance_name)
{
    return "port." + type_name + "." + instance_name;
}

// The form the middleware's later releases publish and look up in a
// connector profile: "<component>.port.<port>.provided.<type>.<instance>",
// from a port profile name "<component>.<port>".
std::string qualifiedProviderKey(const std::string& port_profile_name, const std::string& type_name,
                                 const std::string& instance_name)
{
    std::size_t dot = port_profile_name.find('.');
    std::string component = dot == std::string::npos ? "" : port_profile_name.substr(0, dot);
    std::string port =
        dot == std::string::npos ? port_profile_name : port_profile_name.substr(dot + 1);
    return component + ".port." + port + ".provided." + type_name + "." + instance_name;
}

void appendString(NVList& properties, const std::string& key, const std::string& value)
{
    CORBA::ULong length = properties.length();
    properties.length(length + 1);
    properties[length].name = key.c_str();
    properties[length].value <<= value.c_str();
}

} // namespace

CorbaPort::CorbaPort(const char* name)
    : PortBase(name)
{
    addProperty("port.port_type", "CorbaPort");
}

CorbaPort::~CorbaPort() = default;

bool CorbaPort::registerProvider(const char* instance_name, const char* type_name,
                                 PortableServer::ServantBase& provider)
{
    if (instance_name == nullptr || type_name == nullptr || instance_name[0] == '\0') {
        log::error(getName() + ": registerProvider needs an instance name and a type name");
        return false;
    }
    for (const auto& existing : m_providers) {
        if (existing.instanceName == instance_name) {
            log::error(getName() + ": provider \"" + instance_name + "\" is registered already");
            return false;
        }
    }
    try {
        PortableServer::POA_var poa = Manager::instance().getPOA();
        PortableServer::ObjectId_var oid = poa->activate_object(&provider);
        CORBA::Object_var ref = poa->id_to_reference(oid);
        CORBA::ORB_var orb = Manager::instance().getORB();
        CORBA::String_var ior = orb->object_to_string(ref);
        m_providers.push_back(Provider{instance_name, type_name, ior.in(), oid, &provider});
        appendInterface(instance_name, type_name, PROVIDED);
        addProperty(providerKey(type_name, instance_name).c_str(), ior.in());
        return true;
    } catch (const CORBA::Exception& e) {
        log::error(getName() + ": cannot activate provider \"" + instance_name +
                   "\": " + e._name());
        return false;
    }
}

void CorbaPort::deactivateProviders()
{
    try {
        PortableServer::POA_var poa = Manager::instance().getPOA();
        for (auto& provider : m_providers) {
            try {
                poa->deactivate_object(provider.oid.in());
            } catch (const CORBA::Exception&) {
                // Already deactivated.
            }
        }
        // The servants belong to the component, which may be destroyed next.
        for (auto& provider : m_providers)
            awaitPoaRelease(*provider.servant);
    } catch (const CORBA::Exception&) { }
    m_providers.clear();
}

ReturnCode_t CorbaPort::publishInterfaces(ConnectorProfile& connector_profile)
{
    NVList& properties = connector_profile.properties;
    for (const auto& provider : m_providers) {
        appendString(properties,
                     qualifiedProviderKey(getName(), provider.typeName, provider.instanceName),
                     provider.ior);
        appendString(properties, providerKey(provider.typeName, provider.instanceName),
                     provider.ior);
    }
    return RTC_OK;
}

ReturnCode_t CorbaPort::subscribeInterfaces(const ConnectorProfile&)
{
    // This port only provides; there is nothing to take from the others.
    return RTC_OK;
}

void CorbaPort::unsubscribeInterfaces(const ConnectorProfile&) { }

} // namespace RTC
