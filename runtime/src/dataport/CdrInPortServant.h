// The InPortCdr object one connection's writer puts records to. Each
// connection has its own, carrying the byte order negotiated for it.
#ifndef RTM_DATAPORT_CDRINPORTSERVANT_H
#define RTM_DATAPORT_CDRINPORTSERVANT_H

#include "ConnectorPolicy.h"
#include "RecordBuffer.h"

#include "DataPort.hh"

#include <atomic>
#include <memory>

namespace RTC {
namespace dataport {

class CdrInPortServant : public virtual POA_OpenRTM::InPortCdr
{
public:
  using Counter = std::atomic<unsigned long long>;

  // `received` counts the records this connection's writer put that were taken.
  CdrInPortServant(std::shared_ptr<RecordBuffer> buffer, ByteOrder order,
                   std::shared_ptr<Counter> received);

  // A put from another process is decoded straight from its request, so
  // the record is read once, into its own storage.
  CORBA::Boolean _dispatch(omniCallHandle& handle) override;

  // A put from this process, with the record in one CdrData.
  OpenRTM::PortStatus put(const OpenRTM::CdrData& data) override;

private:
  OpenRTM::PortStatus counted(OpenRTM::PortStatus status);

  std::shared_ptr<RecordBuffer> m_buffer;
  ByteOrder m_order;
  std::shared_ptr<Counter> m_received;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_CDRINPORTSERVANT_H
