// The InPortCdr object one connection's writer puts records to. Each
// connection has its own, carrying the byte order negotiated for it. Some
// writers send in their own order whatever was negotiated: the first record
// settles which order the connection's records come in.
#ifndef RTM_DATAPORT_CDRINPORTSERVANT_H
#define RTM_DATAPORT_CDRINPORTSERVANT_H

#include <rtm/ConnectionRules.h>
#include "dataport/RecordBuffer.h"
#include "dataport/SharedMemorySegment.h"

#include "DataPort.hh"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace RTC {
namespace dataport {

class CdrInPortServant : public virtual POA_OpenRTM::InPortCdr {
public:
    using Counter = std::atomic<unsigned long long>;

    // `received` counts the records this connection's writer put that were
    // taken. `segment` is the connection's shared memory under shared_memory,
    // else null.
    CdrInPortServant(std::shared_ptr<RecordBuffer> buffer, ByteOrder order,
                     std::shared_ptr<Counter> received, std::string port_name,
                     std::string connector_id, std::shared_ptr<SharedMemorySegment> segment);
    // The segment stays mapped while records still lend from it.
    ~CdrInPortServant() override;

    // A put from another process is decoded straight from its request, so
    // the record is read once, into its own storage.
    CORBA::Boolean _dispatch(omniCallHandle& handle) override;

    // A put from this process, with the record in one CdrData.
    OpenRTM::PortStatus put(const OpenRTM::CdrData& data) override;

    // put_shared: the record the notice names, from the connection's segment.
    // PORT_ERROR when there is none or the writer has moved on.
    OpenRTM::PortStatus putShared(const SharedRecordNotice& notice);

private:
    OpenRTM::PortStatus counted(OpenRTM::PortStatus status);
    // After the first record that decoded: keeps the order it came in.
    void settle(OpenRTM::PortStatus status, ByteOrder order);

    std::shared_ptr<RecordBuffer> m_buffer;
    ByteOrder m_order; // written once, before m_orderSettled
    std::atomic<bool> m_orderSettled{false};
    std::mutex m_settleMutex;
    std::shared_ptr<Counter> m_received;
    const std::string m_portName;
    const std::string m_connectorId;
    const std::shared_ptr<SharedMemorySegment> m_segment;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_CDRINPORTSERVANT_H
