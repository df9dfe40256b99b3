#include "RecordBuffer.h"

#include <omniORB4/CORBA.h>


#include "../Log.h"

namespace RTC {
namespace dataport {

RecordBuffer::RecordBuffer(const std::string& port_name, RecordFactory factory,
                           std::size_t length)
  : m_portName(port_name), m_factory(factory), m_ring(length)
{
}

OpenRTM::PortStatus RecordBuffer::receive(const unsigned char* data, std::size_t size,
                                          ByteOrder order)
{
  MemoryCdrSource in(data, size, order == ByteOrder::Little);
  return receive(in);
}

OpenRTM::PortStatus RecordBuffer::receive(CdrSource& in)
{
  std::unique_ptr<InPortRecord> record = spareRecord();
  try {
    // Decoded once, into the pooled record's own storage.
    record->decode(in);
  }
  catch (const CORBA::SystemException& e) {
    log::error("InPort " + m_portName + ": refused a record of " + std::to_string(in.size()) + " bytes that does not decode (" + e._name() + ")");
    recycle(std::move(record));
    in.skipRest();
    return OpenRTM::PORT_ERROR;
  }
  in.skipRest();

  std::function<void()> onReceived;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<std::unique_ptr<InPortRecord>> overwritten = m_ring.push(std::move(record));
    if (overwritten && *overwritten)
      m_spares.push_back(std::move(*overwritten));
    m_waiting.store(m_ring.size(), std::memory_order_release);
    onReceived = m_onReceived;
  }
  if (onReceived)
    onReceived();
  return OpenRTM::PORT_OK;
}

void RecordBuffer::setOnReceived(std::function<void()> callback)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onReceived = std::move(callback);
}

bool RecordBuffer::isNew() const
{
  return m_waiting.load(std::memory_order_acquire) > 0;
}

std::size_t RecordBuffer::waiting() const
{
  return m_waiting.load(std::memory_order_acquire);
}

std::unique_ptr<InPortRecord> RecordBuffer::takeOldest()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  std::optional<std::unique_ptr<InPortRecord>> oldest = m_ring.pop();
  m_waiting.store(m_ring.size(), std::memory_order_release);
  return oldest ? std::move(*oldest) : nullptr;
}

void RecordBuffer::recycle(std::unique_ptr<InPortRecord> record)
{
  if (!record)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The pool never needs more objects than the ring holds plus the ones
  // being decoded or read; extra ones are released.
  if (m_spares.size() < m_ring.length())
    m_spares.push_back(std::move(record));
}

std::unique_ptr<InPortRecord> RecordBuffer::spareRecord()
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_spares.empty()) {
      std::unique_ptr<InPortRecord> record = std::move(m_spares.back());
      m_spares.pop_back();
      return record;
    }
  }
  return m_factory();
}

} // namespace dataport
} // namespace RTC
