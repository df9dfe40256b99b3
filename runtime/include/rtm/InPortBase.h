// The type-independent part of an InPort: its port profile, the InPortCdr
// objects it offers to writers, and the ring buffer records wait in.
#ifndef RTM_INPORTBASE_H
#define RTM_INPORTBASE_H

#include <rtm/ConnectorListener.h>
#include <rtm/PortBase.h>

#include "DataPort.hh"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <rtm/DataPortRecord.h>

namespace coil {
class Properties;
}

namespace RTC {

namespace dataport {
class RecordBuffer;
class WriterWatch;
struct ConnectionPolicy;
struct PortSettings;
} // namespace dataport

class InPortBase : public PortBase {
public:
    // The middleware's default buffer: eight records, the oldest overwritten
    // when full.
    static constexpr std::size_t kBufferLength = 8;

    InPortBase(const char* name, const char* data_type, RecordFactory factory);
    ~InPortBase() override;

    // True while an unread record is waiting.
    bool isNew();
    // The number of records waiting.
    std::size_t waiting() const;

    // Called on the receiving thread each time a record has been queued (the
    // moment of the middleware's ON_RECEIVED listeners); keep it short, it
    // holds up the writer's call. An empty function removes it.
    void setOnReceived(std::function<void()> callback);

    const std::string& dataType() const { return m_dataType; }

    // Records larger than this many bytes are refused before anything is
    // allocated for them; the ORB's giopMaxMsgSize unless set (the
    // component's port.inport.<name>.max_record_size).
    void setMaxRecordSize(std::size_t bytes);
    std::size_t maxRecordSize() const;

    // Takes one record of the port's type in plain CDR, as a connected writer
    // would; for hosts that move records without an ORB connection.
    OpenRTM::PortStatus putCdr(const unsigned char* data, std::size_t size,
                               bool little_endian = true);

    // Withdraws the InPortCdr object offered for a connection that did not
    // come about.
    ReturnCode_t notify_connect(ConnectorProfile& connector_profile) override;

    // Connector listeners (rtm/ConnectorListener.h says which kinds an
    // InPort raises); with autoclean the port deletes the listener.
    void addConnectorDataListener(ConnectorDataListenerType listener_type,
                                  ConnectorDataListener* listener, bool autoclean = true);
    void removeConnectorDataListener(ConnectorDataListenerType listener_type,
                                     ConnectorDataListener* listener);
    void addConnectorListener(ConnectorListenerType listener_type, ConnectorListener* listener,
                              bool autoclean = true);
    void removeConnectorListener(ConnectorListenerType listener_type, ConnectorListener* listener);

    // Takes the process's defaults for new connections from its settings
    // (dataport.stall_timeout, dataport.give_up_time,
    // dataport.allow_dup_connection); a component's ports get them when added.
    void applySettings(const coil::Properties& settings);

protected:
    using ValueMarshaller = void (*)(const void* value, cdrStream& out);
    bool listening() const { return m_listening.load(); }
    // ON_BUFFER_READ with the record read() gave, ON_BUFFER_EMPTY.
    void notifyRead(const void* value, ValueMarshaller marshal);
    void notifyEmpty();
    void onConnected(const ConnectorProfile& connector_profile) override;
    void onDisconnected(const std::string& connector_id) override;

    std::unique_ptr<InPortRecord> takeOldest();
    void recycle(std::unique_ptr<InPortRecord> record);

    ReturnCode_t publishInterfaces(ConnectorProfile& connector_profile) override;
    ReturnCode_t subscribeInterfaces(const ConnectorProfile& connector_profile) override;
    void unsubscribeInterfaces(const ConnectorProfile& connector_profile) override;
    void describeConnection(ConnectorProfile& connector_profile) const override;

private:
    struct Connection {
        PortableServer::ObjectId_var objectId;
        // Records its writer put that the port took.
        std::shared_ptr<std::atomic<unsigned long long>> received;
    };

    void watchWriters(const ConnectorProfile& connector_profile,
                      std::shared_ptr<const std::atomic<unsigned long long>> received,
                      const dataport::ConnectionPolicy& policy);
    // Forgets a connection whose writer is gone, and tells the writer's port.
    void forgetConnection(const std::string& connector_id, const std::string& reason);

    void releaseConnection(const std::string& connector_id);

    const std::string m_dataType;
    std::shared_ptr<dataport::RecordBuffer> m_buffer;
    mutable std::mutex m_connectionsMutex;
    PortableServer::POA_var m_poa; // where the InPortCdr objects live
    // One InPortCdr object per connection, by connector id.
    std::map<std::string, Connection> m_connections;
    std::unique_ptr<dataport::PortSettings> m_settings;
    // Shared with the buffer's put observer, which a late put may still run.
    std::shared_ptr<ConnectorListeners> m_listeners = std::make_shared<ConnectorListeners>();
    std::atomic<bool> m_listening{false};
    // Notices writers that are gone; declared last, so it stops first.
    std::unique_ptr<dataport::WriterWatch> m_writerWatch;
};

} // namespace RTC

#endif // RTM_INPORTBASE_H
