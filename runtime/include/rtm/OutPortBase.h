// The type-independent part of an OutPort: its port profile, its
// connections to InPorts, and the hand-over of one marshalled record to all
// of them.
#ifndef RTM_OUTPORTBASE_H
#define RTM_OUTPORTBASE_H

#include <rtm/DataPortRecord.h>
#include <rtm/PortBase.h>

#include "DataPort.hh"

#include <omniORB4/CORBA.h>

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

protected:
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

    const std::string m_dataType;
    std::unique_ptr<dataport::PortSettings> m_settings;
    mutable std::mutex m_connectionsMutex;
    std::vector<ConnectionPtr> m_connections;

    std::mutex m_writeMutex;
    // Reused from write to write, so a record's buffer is allocated once.
    MarshalledRecord m_littleEndianRecord{true};
    MarshalledRecord m_bigEndianRecord{false};
};

} // namespace RTC

#endif // RTM_OUTPORTBASE_H
