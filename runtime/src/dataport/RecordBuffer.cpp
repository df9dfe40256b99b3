#include "dataport/RecordBuffer.h"

#include <omniORB4/CORBA.h>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "coil/Log.h"

namespace RTC {
namespace dataport {

RecordBuffer::RecordBuffer(const std::string& port_name, RecordFactory factory, std::size_t length)
    : m_portName(port_name)
    , m_factory(factory)
    , m_ring(length)
    , m_maxRecordSize(omniORB::giopMaxMsgSize())
{ }

RecordBuffer::~RecordBuffer()
{
    // The component's variable may still show pixels of a held slot after its
    // port is gone: such segments stay mapped until the process ends.
    static std::mutex kept_mutex;
    static auto* kept = new std::vector<std::shared_ptr<SharedMemorySegment>>;
    std::lock_guard<std::mutex> lock(kept_mutex);
    for (const LendingSegment& entry : m_segments)
        if (entry.segment->holdsAny())
            kept->push_back(entry.segment);
}

void RecordBuffer::addSegment(std::shared_ptr<SharedMemorySegment> segment)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_segments.push_back(LendingSegment{std::move(segment), false});
}

void RecordBuffer::retireSegment(const SharedMemorySegment* segment)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (LendingSegment& entry : m_segments)
        if (entry.segment.get() == segment)
            entry.retired = true;
    dropIdleRetiredSegments();
}

void RecordBuffer::dropIdleRetiredSegments()
{
    m_segments.erase(std::remove_if(m_segments.begin(), m_segments.end(),
                                    [](const LendingSegment& entry) {
                                        return entry.retired && !entry.segment->holdsAny();
                                    }),
                     m_segments.end());
}

void RecordBuffer::returnLent(InPortRecord& record)
{
    if (m_segments.empty())
        return;
    record.forEachLent([&](const void* address) {
        for (const LendingSegment& entry : m_segments) {
            const int slot = entry.segment->slotAt(address);
            if (slot >= 0) {
                entry.segment->release(static_cast<std::uint32_t>(slot));
                return;
            }
        }
    });
    record.forgetLent();
    dropIdleRetiredSegments();
}

bool RecordBuffer::admit(std::size_t size)
{
    if (size <= m_maxRecordSize) {
        m_usualSize = size;
        return true;
    }
    // One line for the first refusal, then at the 2nd, 4th, 8th...: a writer
    // that keeps sending cannot fill the log.
    const unsigned long count = ++m_refused;
    if ((count & (count - 1)) == 0)
        log::warn("InPort " + m_portName + ": refused a record of " + std::to_string(size) +
                  " bytes, more than its max_record_size of " +
                  std::to_string(m_maxRecordSize.load()) + " (" + std::to_string(count) +
                  " refused so far)");
    return false;
}

bool RecordBuffer::oversized(const InPortRecord& record, std::size_t usual) const
{
    return record.storageBytes() > 2 * usual + kPoolSlack;
}

void RecordBuffer::pool(std::unique_ptr<InPortRecord> record)
{
    returnLent(*record);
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
    if (!admit(in.size())) {
        in.skipRest();
        return OpenRTM::PORT_ERROR;
    }
    std::unique_ptr<InPortRecord> record = spareRecord(in.size());
    try {
        // Decoded once, into the pooled record's own storage.
        record->decode(in);
    } catch (const CORBA::SystemException& e) {
        log::warn("InPort " + m_portName + ": refused a record of " + std::to_string(in.size()) +
                  " bytes that does not decode (" + e._name() + ")");
        recycle(std::move(record));
        in.skipRest();
        return OpenRTM::PORT_ERROR;
    }
    in.skipRest();
    return queue(std::move(record));
}

bool RecordBuffer::decodeInto(InPortRecord& record, const unsigned char* data, std::size_t size,
                              ByteOrder order, bool& exact)
{
    MemoryCdrSource in(data, size, order == ByteOrder::Little);
    try {
        record.decode(in);
    } catch (const CORBA::SystemException&) {
        return false;
    }
    exact = in.remaining() == 0;
    return true;
}

OpenRTM::PortStatus RecordBuffer::receiveInEitherOrder(const unsigned char* data, std::size_t size,
                                                       ByteOrder& order)
{
    if (!admit(size))
        return OpenRTM::PORT_ERROR;
    const ByteOrder other = order == ByteOrder::Little ? ByteOrder::Big : ByteOrder::Little;
    std::unique_ptr<InPortRecord> record = spareRecord(size);
    bool exact = false;
    if (decodeInto(*record, data, size, order, exact) && exact)
        return queue(std::move(record));
    // A record that reads only partly, or not at all, in the negotiated order
    // may come from a writer that ignores it: the other order decides.
    std::unique_ptr<InPortRecord> other_record = spareRecord(size);
    bool other_exact = false;
    if (decodeInto(*other_record, data, size, other, other_exact) && (other_exact || !exact)) {
        recycle(std::move(record));
        order = other;
        return queue(std::move(other_record));
    }
    recycle(std::move(other_record));
    if (decodeInto(*record, data, size, order, exact))
        return queue(std::move(record));
    recycle(std::move(record));
    log::warn("InPort " + m_portName + ": refused a record of " + std::to_string(size) +
              " bytes that does not decode in either byte order");
    return OpenRTM::PORT_ERROR;
}

namespace {
thread_local const std::string* t_receivingConnection = nullptr;
}

ReceivingConnection::ReceivingConnection(const std::string& connector_id)
    : m_previous(t_receivingConnection)
{
    t_receivingConnection = &connector_id;
}

ReceivingConnection::~ReceivingConnection()
{
    t_receivingConnection = m_previous;
}

std::string ReceivingConnection::current()
{
    return t_receivingConnection ? *t_receivingConnection : std::string();
}

void RecordBuffer::setPutObserver(PutObserver observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_putObserver = std::move(observer);
}

OpenRTM::PortStatus RecordBuffer::queue(std::unique_ptr<InPortRecord> record)
{
    PutObserver observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observer = m_putObserver;
    }
    if (!observer)
        return queueRecord(std::move(record));
    cdrMemoryStream copy;
    record->marshalTo(copy);
    const OpenRTM::PortStatus status = queueRecord(std::move(record));
    observer(copy, status);
    return status;
}

OpenRTM::PortStatus RecordBuffer::queueRecord(std::unique_ptr<InPortRecord> record)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_ring.full() && m_policy.full != FullPolicy::Overwrite) {
        if (m_policy.full == FullPolicy::Block)
            m_room.wait_for(lock, m_blockWait, [&] { return !m_ring.full(); });
        if (m_ring.full()) {
            pool(std::move(record));
            return m_policy.full == FullPolicy::Block ? OpenRTM::BUFFER_TIMEOUT
                                                      : OpenRTM::BUFFER_FULL;
        }
    }
    std::optional<std::unique_ptr<InPortRecord>> overwritten = m_ring.push(std::move(record));
    if (overwritten && *overwritten)
        pool(std::move(*overwritten));
    m_waiting.store(m_ring.size(), std::memory_order_release);
    m_arrival.notify_all();
    std::function<void()> on_received = m_onReceived;
    lock.unlock();
    if (on_received)
        on_received();
    return OpenRTM::PORT_OK;
}

void RecordBuffer::setPolicy(const BufferPolicy& policy, std::chrono::milliseconds block_bound)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_policy = policy;
    auto wait = std::chrono::milliseconds(static_cast<long long>(policy.writeTimeout * 1000.0));
    m_blockWait = std::min(wait, block_bound);
    for (auto& dropped : m_ring.resize(policy.length))
        if (dropped)
            pool(std::move(dropped));
    m_waiting.store(m_ring.size(), std::memory_order_release);
    m_room.notify_all();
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
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_ring.empty() && m_policy.empty == EmptyPolicy::Block)
        m_arrival.wait_for(lock, std::chrono::duration<double>(m_policy.readTimeout),
                           [&] { return !m_ring.empty(); });
    std::optional<std::unique_ptr<InPortRecord>> oldest = m_ring.pop();
    if (oldest)
        m_room.notify_all();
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
