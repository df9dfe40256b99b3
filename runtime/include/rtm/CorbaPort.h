// RTC::CorbaPort: a service port. Each provided servant is activated when it
// is registered, listed in the port profile (instance name, type name,
// PROVIDED) and its reference offered under "port.<type>.<instance>" in the
// port profile's properties, and in every connector profile both under that
// key and under "<component>.port.<port>.provided.<type>.<instance>", as the
// middleware publishes it at connect time.
//
// A registered consumer gets its provider's reference when the port is
// connected, looked up in the connector profile the way the middleware's
// ports look it up: the entry "<component>.port.<port>.required.<type>.<instance>"
// naming a provider's key (or holding a reference), else the older
// "port.<type>.<instance>" of the same type and instance name, else the one
// provider of that type the connection offers. It loses the reference when
// that connection ends.
#pragma once

#include <rtm/CorbaConsumer.h>
#include <rtm/PortBase.h>

#include <string>
#include <vector>

namespace RTC {

class CorbaPort : public PortBase {
public:
    explicit CorbaPort(const char* name);
    ~CorbaPort() override;

    // Activates the servant in the manager's POA and lists it; false when the
    // instance name is taken already or the servant cannot be activated.
    // (omniORB 4.2's RefCountServantBase is an empty marker, so the servant
    // is taken as the ServantBase every POA_ skeleton derives from.)
    bool registerProvider(const char* instance_name, const char* type_name,
                          PortableServer::ServantBase& provider);

    // Lists a required interface; the consumer is filled in at connect
    // time. False when the instance name is taken already.
    bool registerConsumer(const char* instance_name, const char* type_name,
                          CorbaConsumerBase& consumer);

    // Deactivates the provided servants (the component does it at finalization).
    void deactivateProviders();

protected:
    ReturnCode_t publishInterfaces(ConnectorProfile& connector_profile) override;
    ReturnCode_t subscribeInterfaces(const ConnectorProfile& connector_profile) override;
    void unsubscribeInterfaces(const ConnectorProfile& connector_profile) override;

private:
    struct Provider {
        std::string instanceName;
        std::string typeName;
        std::string ior;
        PortableServer::ObjectId_var oid;
        PortableServer::ServantBase* servant;
    };
    struct Consumer {
        std::string instanceName;
        std::string typeName;
        CorbaConsumerBase* consumer;
        std::string connectorId; // the connection its reference came from
    };
    // The reference a connection offers the consumer, or "" (reason in why).
    std::string providerIorFor(const Consumer& consumer, const NVList& properties,
                               std::string& why) const;

    std::vector<Provider> m_providers;
    std::vector<Consumer> m_consumers;
};

} // namespace RTC
