// RTC::PortBase: the servant of RTC::PortService that every port derives
// from. It keeps the port profile and runs the standard connection sequence:
// connect() on one port calls notify_connect() on the first port of the
// profile's list; each port publishes its interfaces into the profile's
// properties, passes the profile on to the next port, then subscribes to the
// interfaces the others published, and stores the profile.
#pragma once

#include <rtm/idl/RTCSkel.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace RTC {

class PortBase : public virtual POA_RTC::PortService,
                 public virtual PortableServer::RefCountServantBase {
public:
    explicit PortBase(const char* name = "");
    ~PortBase() override;
    PortBase(const PortBase&) = delete;
    PortBase& operator=(const PortBase&) = delete;

    // RTC::PortService
    PortProfile* get_port_profile() override;
    ConnectorProfileList* get_connector_profiles() override;
    ConnectorProfile* get_connector_profile(const char* connector_id) override;
    ReturnCode_t connect(ConnectorProfile& connector_profile) override;
    ReturnCode_t disconnect(const char* connector_id) override;
    ReturnCode_t disconnect_all() override;
    ReturnCode_t notify_connect(ConnectorProfile& connector_profile) override;
    ReturnCode_t notify_disconnect(const char* connector_id) override;

    // The port's profile name ("Instance0.PortName" once added to a component).
    const std::string& getName() const;
    void setName(const char* name);
    // Borrowed reference of this port (nil until activated); do not release.
    PortService_ptr getPortRef();
    void setOwner(RTObject_ptr owner);
    // Adds a property to the port profile (an NVList entry holding a string).
    void addProperty(const char* key, const char* value);
    // A copy of the whole profile, each connection with its live state.
    PortProfile getProfile() const;

    // The most connections the port keeps (the middleware's per-port
    // connection_limit); -1 for no limit. notify_connect past it answers
    // BAD_PARAMETER. Ours defaults to kDefaultConnectionLimit, not unlimited.
    static constexpr int kDefaultConnectionLimit = 32;
    void setConnectionLimit(int limit_value);
    int connectionLimit() const { return m_connectionLimit; }
    // The port's "port.port_type" ("DataInPort", "DataOutPort", "CorbaPort").
    std::string portType() const;

    // Activates the servant in poa; the reference becomes the profile's port_ref.
    bool activatePort(PortableServer::POA_ptr poa);
    // Disconnects everything and deactivates the servant.
    void deactivatePort();

protected:
    // Puts the references this port offers into the connector profile's properties.
    virtual ReturnCode_t publishInterfaces(ConnectorProfile& connector_profile) = 0;
    // Takes the references the other ports published.
    virtual ReturnCode_t subscribeInterfaces(const ConnectorProfile& connector_profile) = 0;
    // Forgets what subscribeInterfaces took for this connection.
    virtual void unsubscribeInterfaces(const ConnectorProfile& connector_profile) = 0;
    // Called after a connection has been stored / removed.
    virtual void onConnected(const ConnectorProfile& connector_profile) { }
    virtual void onDisconnected(const std::string& connector_id) { }
    // Adds a connection's live state (counters, stalled or not) to a copy of
    // its profile that is about to be handed out; the stored profile keeps
    // only what the connection was made with.
    virtual void describeConnection(ConnectorProfile& connector_profile) const { }

    // The ports of a connection other than this one.
    std::vector<PortService_var> otherPorts(const ConnectorProfile& connector_profile);

    // Lists an interface in the port profile (instance name, type name, polarity).
    void appendInterface(const char* instance_name, const char* type_name,
                         PortInterfacePolarity polarity);

    // Removes a connection from the port profile.
    void eraseConnector(const std::string& connector_id);

    mutable std::recursive_mutex m_profileMutex;
    PortProfile m_profile;

private:
    // Whether the connection may be stored: a known id, or room below the limit.
    bool hasRoomFor(const std::string& connector_id) const;
    bool findConnector(const std::string& connector_id, ConnectorProfile& out) const;
    void storeConnector(const ConnectorProfile& connector_profile);
    // Index of this port in the profile's port list, or -1.
    long indexIn(const ConnectorProfile& connector_profile) const;

    std::string m_name;
    std::atomic<int> m_connectionLimit{kDefaultConnectionLimit};
    std::atomic<unsigned long> m_refusedConnections{0};
    PortService_var m_objref;
    PortableServer::POA_var m_poa;
    bool m_active = false;
};

} // namespace RTC
