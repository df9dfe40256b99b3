#include <rtm/CorbaPort.h>
#include <rtm/Manager.h>

#include "coil/Log.h"
#include "component/ConsumerLookup.h"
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

bool CorbaPort::registerConsumer(const char* instance_name, const char* type_name,
                                 CorbaConsumerBase& consumer)
{
    if (instance_name == nullptr || type_name == nullptr || instance_name[0] == '\0') {
        log::error(getName() + ": registerConsumer needs an instance name and a type name");
        return false;
    }
    for (const auto& existing : m_consumers) {
        if (existing.instanceName == instance_name) {
            log::error(getName() + ": consumer \"" + instance_name + "\" is registered already");
            return false;
        }
    }
    m_consumers.push_back(Consumer{instance_name, type_name, &consumer, ""});
    appendInterface(instance_name, type_name, REQUIRED);
    return true;
}

std::string CorbaPort::providerIorFor(const Consumer& consumer, const NVList& properties,
                                      std::string& why) const
{
    std::vector<std::pair<std::string, std::string>> strings;
    for (CORBA::ULong i = 0; i < properties.length(); ++i) {
        const char* value = nullptr;
        if (properties[i].value >>= value)
            strings.emplace_back(properties[i].name.in(), value);
    }
    std::vector<std::string> own;
    for (const auto& provider : m_providers)
        own.push_back(provider.ior);
    ConsumerLookup found =
        lookUpProvider(getName(), consumer.typeName, consumer.instanceName, strings, own);
    why = found.why;
    return found.ior;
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

ReturnCode_t CorbaPort::subscribeInterfaces(const ConnectorProfile& connector_profile)
{
    if (m_consumers.empty())
        return RTC_OK;
    CORBA::ORB_var orb = Manager::instance().getORB();
    for (auto& consumer : m_consumers) {
        std::string why;
        const std::string ior = providerIorFor(consumer, connector_profile.properties, why);
        if (ior.empty()) {
            // A connection may serve only some of the port's consumers.
            log::info(getName() + ": consumer \"" + consumer.instanceName +
                      "\" not connected: " + why);
            continue;
        }
        try {
            CORBA::Object_var object = orb->string_to_object(ior.c_str());
            if (consumer.consumer->setObject(object.in())) {
                consumer.connectorId = connector_profile.connector_id.in();
                continue;
            }
            log::error(getName() + ": consumer \"" + consumer.instanceName +
                       "\": the provider's reference is not a " + consumer.typeName);
        } catch (const CORBA::Exception& e) {
            log::error(getName() + ": consumer \"" + consumer.instanceName +
                       "\": the provider's reference does not decode (" + e._name() + ")");
        }
    }
    return RTC_OK;
}

void CorbaPort::unsubscribeInterfaces(const ConnectorProfile& connector_profile)
{
    const std::string id = connector_profile.connector_id.in();
    for (auto& consumer : m_consumers) {
        if (consumer.connectorId.empty() || consumer.connectorId != id)
            continue;
        consumer.consumer->releaseObject();
        consumer.connectorId.clear();
    }
}

} // namespace RTC
