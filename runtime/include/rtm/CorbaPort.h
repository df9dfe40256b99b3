// RTC::CorbaPort: a service port. Each provided servant is activated when it
// is registered, listed in the port profile (instance name, type name,
// PROVIDED) and its reference offered under "port.<type>.<instance>" in the
// port profile's properties, and in every connector profile both under that
// key and under "<component>.port.<port>.provided.<type>.<instance>", as the
// middleware publishes it at connect time. The port only provides: it has
// no required interfaces to look either form up for.
#pragma once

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
    std::vector<Provider> m_providers;
};

} // namespace RTC
