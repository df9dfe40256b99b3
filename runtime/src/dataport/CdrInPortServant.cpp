#include "CdrInPortServant.h"

#include <omniORB4/callDescriptor.h>
#include <omniORB4/callHandle.h>

namespace RTC {
namespace dataport {

namespace {

// The record in a put's request: the CdrData's octets, read from the
// request stream as the decoder asks for them.
class RequestCdrSource : public CdrSource
{
public:
  RequestCdrSource(cdrStream& request, std::size_t size, bool little_endian)
    : CdrSource(size, little_endian), m_request(request)
  {
  }

protected:
  void fetch(unsigned char* to, std::size_t length) override
  {
    m_request.get_octet_array(to, static_cast<int>(length));
  }
  void skip(std::size_t length) override { m_request.skipInput(static_cast<CORBA::ULong>(length)); }

private:
  cdrStream& m_request;
};

// The server side of OpenRTM::InPortCdr::put: the record is decoded while
// the arguments are unmarshalled; the reply is the port's status.
class PutUpcall : public omniCallDescriptor
{
public:
  PutUpcall(RecordBuffer& buffer, ByteOrder order)
    : omniCallDescriptor(&PutUpcall::done, "put", 4, 0, kNoUserExceptions, 0, 1),
      m_buffer(buffer),
      m_order(order)
  {
  }

  void unmarshalArguments(cdrStream& in) override
  {
    CORBA::ULong length;
    length <<= in;
    if (!in.checkInputOverrun(1, length))
      throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
    RequestCdrSource record(in, length, m_order == ByteOrder::Little);
    m_status = m_buffer.receive(record);
  }

  void marshalReturnedValues(cdrStream& out) override { m_status >>= out; }

  OpenRTM::PortStatus status() const { return m_status; }

private:
  static void done(omniCallDescriptor*, omniServant*) {}

  static const char* const kNoUserExceptions[];
  RecordBuffer& m_buffer;
  const ByteOrder m_order;
  OpenRTM::PortStatus m_status = OpenRTM::PORT_ERROR;
};

const char* const PutUpcall::kNoUserExceptions[] = {nullptr};

} // namespace

CdrInPortServant::CdrInPortServant(std::shared_ptr<RecordBuffer> buffer, ByteOrder order,
                                   std::shared_ptr<Counter> received)
  : m_buffer(std::move(buffer)), m_order(order), m_received(std::move(received))
{
}

OpenRTM::PortStatus CdrInPortServant::counted(OpenRTM::PortStatus status)
{
  if (status == OpenRTM::PORT_OK)
    ++*m_received;
  return status;
}

CORBA::Boolean CdrInPortServant::_dispatch(omniCallHandle& handle)
{
  if (!omni::strMatch(handle.operation_name(), "put"))
    return POA_OpenRTM::InPortCdr::_dispatch(handle);
  PutUpcall call(*m_buffer, m_order);
  handle.upcall(this, call);
  counted(call.status());
  return true;
}

OpenRTM::PortStatus CdrInPortServant::put(const OpenRTM::CdrData& data)
{
  return counted(m_buffer->receive(data.get_buffer(), data.length(), m_order));
}

} // namespace dataport
} // namespace RTC
