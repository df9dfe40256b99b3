#include "CdrInPortServant.h"

namespace RTC {
namespace dataport {

CdrInPortServant::CdrInPortServant(std::shared_ptr<RecordBuffer> buffer, ByteOrder order)
  : m_buffer(std::move(buffer)), m_order(order)
{
}

OpenRTM::PortStatus CdrInPortServant::put(const OpenRTM::CdrData& data)
{
  return m_buffer->receive(data.get_buffer(), data.length(), m_order);
}

} // namespace dataport
} // namespace RTC
