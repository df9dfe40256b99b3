// The type-independent part of an OutPort: its port profile, the InPorts it
// is connected to, and the delivery of one marshalled record to all of them.
#ifndef RTM_OUTPORTBASE_H
#define RTM_OUTPORTBASE_H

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

namespace RTC {

class OutPortBase : public PortBase
{
public:
  // How long one put may take before its reader counts as gone.
  static constexpr unsigned long kPutTimeoutMs = 2000;

  OutPortBase(const char* name, const char* data_type);
  ~OutPortBase() override;

  const std::string& dataType() const { return m_dataType; }
  std::size_t connectionCount() const;

protected:
  using Marshaller = void (*)(const void* record, MarshalledRecord& out);

  // Marshals the record once per byte order in use and puts it to every
  // connected InPort. A reader that does not answer is reported once and
  // dropped. False when any connected InPort did not take the record.
  bool deliver(const void* record, Marshaller marshal);

  ReturnCode_t publishInterfaces(ConnectorProfile& connector_profile) override;
  ReturnCode_t subscribeInterfaces(const ConnectorProfile& connector_profile) override;
  void unsubscribeInterfaces(const ConnectorProfile& connector_profile) override;
  void describeConnection(ConnectorProfile& connector_profile) const override;

private:
  struct Connection
  {
    std::string id;
    OpenRTM::InPortCdr_var inport;
    bool littleEndian;
    // Records handed to the connection, taken by its reader, and lost.
    std::atomic<unsigned long long> written{0};
    std::atomic<unsigned long long> sent{0};
    std::atomic<unsigned long long> dropped{0};
  };

  void dropConnection(const std::string& connector_id, const char* reason);

  const std::string m_dataType;
  mutable std::mutex m_connectionsMutex;
  std::vector<std::shared_ptr<Connection>> m_connections;

  std::mutex m_writeMutex;
  // Reused from write to write, so a record's buffer is allocated once.
  MarshalledRecord m_littleEndianRecord{true};
  MarshalledRecord m_bigEndianRecord{false};
};

} // namespace RTC

#endif // RTM_OUTPORTBASE_H
