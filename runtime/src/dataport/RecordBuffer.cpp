#include "RecordBuffer.h"

#include <omniORB4/CORBA.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif


#include "../Log.h"

namespace RTC {
namespace dataport {

RecordBuffer::RecordBuffer(const std::string& port_name, RecordFactory factory,
                           std::size_t length)
  : m_portName(port_name), m_factory(factory), m_ring(length),
    m_maxRecordSize(omniORB::giopMaxMsgSize())
{
}

void RecordBuffer::refuseTooLarge(std::size_t size)
{
  // One line for the first refusal, then at the 2nd, 4th, 8th...: a writer
  // that keeps sending cannot fill the log.
  const unsigned long count = ++m_refused;
  if ((count & (count - 1)) == 0)
    log::error("InPort " + m_portName + ": refused a record of " + std::to_string(size) +
               " bytes, more than its max_record_size of " + std::to_string(m_maxRecordSize.load()) + " (" +
               std::to_string(count) + " refused so far)");
}

bool RecordBuffer::oversized(const InPortRecord& record, std::size_t usual) const
{
  return record.storageBytes() > 2 * usual + kPoolSlack;
}

void RecordBuffer::pool(std::unique_ptr<InPortRecord> record)
{
  if (m_spares.size() < m_ring.length() && !oversized(*record, m_usualSize)) {
    m_spares.push_back(std::move(record));
    return;
  }
  m_released += record->storageBytes();
  record.reset();
#ifdef __GLIBC__
  // Large blocks freed in the middle of the heap go back to the system only
  // when asked; do so once a good amount has been let go.
  if (m_released > 64 * kPoolSlack) {
    m_released = 0;
    malloc_trim(0);
  }
#endif
}

OpenRTM::PortStatus RecordBuffer::receive(const unsigned char* data, std::size_t size,
                                          ByteOrder order)
{
  MemoryCdrSource in(data, size, order == ByteOrder::Little);
  return receive(in);
}

OpenRTM::PortStatus RecordBuffer::receive(CdrSource& in)
{
  if (in.size() > m_maxRecordSize) {
    refuseTooLarge(in.size());
    in.skipRest();
    return OpenRTM::PORT_ERROR;
  }
  m_usualSize = in.size();
  std::unique_ptr<InPortRecord> record = spareRecord(in.size());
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
      pool(std::move(*overwritten));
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
  pool(std::move(record));
}

std::unique_ptr<InPortRecord> RecordBuffer::spareRecord(std::size_t record_size)
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_spares.empty()) {
      std::unique_ptr<InPortRecord> record = std::move(m_spares.back());
      m_spares.pop_back();
      // A spare grown by an earlier large record would keep its storage.
      if (!oversized(*record, record_size))
        return record;
      m_released += record->storageBytes();
    }
  }
  return m_factory();
}

} // namespace dataport
} // namespace RTC
