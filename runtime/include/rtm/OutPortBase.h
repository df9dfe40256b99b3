// The type-independent part of an OutPort: its port profile, its
// connections to InPorts, and the hand-over of one marshalled record to all
// of them.
#ifndef RTM_OUTPORTBASE_H
#define RTM_OUTPORTBASE_H

#include <rtm/ConnectorListener.h>
#include <rtm/DataPortRecord.h>
#include <rtm/PortBase.h>

#include "DataPort.hh"

#include <omniORB4/CORBA.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace coil {
class Properties;
}

namespace RTC {

namespace dataport {
class OutPortConnection;
struct PortSettings;
} // namespace dataport

class OutPortBase : public PortBase {
public:
    OutPortBase(const char* name, const char* data_type);
    ~OutPortBase() override;

    const std::string& dataType() const { return m_dataType; }
    // Connections that have not ended.
    std::size_t connectionCount() const;

    // Takes the process's defaults for new connections from its settings
    // (dataport.stall_timeout, dataport.give_up_time,
    // dataport.allow_dup_connection); a component's ports get them when added.
    void applySettings(const coil::Properties& settings);

    // Connector listeners (rtm/ConnectorListener.h says which kinds an
    // OutPort raises); with autoclean the port deletes the listener.
    void addConnectorDataListener(ConnectorDataListenerType listener_type,
                                  ConnectorDataListener* listener, bool autoclean = true);
    void removeConnectorDataListener(ConnectorDataListenerType listener_type,
                                     ConnectorDataListener* listener);
    void addConnectorListener(ConnectorListenerType listener_type, ConnectorListener* listener,
                              bool autoclean = true);
    void removeConnectorListener(ConnectorListenerType listener_type, ConnectorListener* listener);

protected:
    void onConnected(const ConnectorProfile& connector_profile) override;
    void onDisconnected(const std::string& connector_id) override;

    using Marshaller = void (*)(const void* record, MarshalledRecord& out);

    // Marshals the record once per byte order in use and hands it to every
    // connection, each after its policy. False when some connection did not
    // take it (stalled, full, refused).
    bool deliver(const void* record, Marshaller marshal);

    ReturnCode_t publishInterfaces(ConnectorProfile& connector_profile) override;
    ReturnCode_t subscribeInterfaces(const ConnectorProfile& connector_profile) override;
    void unsubscribeInterfaces(const ConnectorProfile& connector_profile) override;
    void describeConnection(ConnectorProfile& connector_profile) const override;

private:
    using ConnectionPtr = std::shared_ptr<dataport::OutPortConnection>;
    // Removes the connections that ended by themselves.
    void sweepEnded();
    // The record's CDR in this host's byte order, for connector listeners.
    static void snapshotForListeners(const void* record, Marshaller marshal, cdrMemoryStream& out);

    const std::string m_dataType;
    std::unique_ptr<dataport::PortSettings> m_settings;
    mutable std::mutex m_connectionsMutex;
    std::vector<ConnectionPtr> m_connections;
    // Shared with the buffer's put observer, which a late put may still run.
    std::shared_ptr<ConnectorListeners> m_listeners = std::make_shared<ConnectorListeners>();
    std::atomic<bool> m_listening{false};

    std::mutex m_writeMutex;
    // Reused from write to write, so a record's buffer is allocated once.
    MarshalledRecord m_littleEndianRecord{true};
    MarshalledRecord m_bigEndianRecord{false};
};

} // namespace RTC

#endif // RTM_OUTPORTBASE_H
