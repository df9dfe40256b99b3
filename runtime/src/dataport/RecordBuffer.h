// The receive side of an InPort: decodes each record that arrives into a
// pooled record object and queues it in the port's ring. Shared between the
// port and its InPortCdr objects, so a late call never touches a gone port.
#ifndef RTM_DATAPORT_RECORDBUFFER_H
#define RTM_DATAPORT_RECORDBUFFER_H

#include <rtm/DataPortRecord.h>

#include "DataPort.hh"

#include <rtm/ConnectionPolicy.h>
#include <rtm/ConnectionRules.h>
#include "dataport/RingBuffer.h"
#include "dataport/SharedMemorySegment.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace RTC {
namespace dataport {

// The connection whose record the calling thread is putting, named by the
// connection's InPortCdr object for the duration of a put.
class ReceivingConnection {
public:
    explicit ReceivingConnection(const std::string& connector_id);
    ~ReceivingConnection();
    ReceivingConnection(const ReceivingConnection&) = delete;
    ReceivingConnection& operator=(const ReceivingConnection&) = delete;
    // The id, or "" outside a put.
    static std::string current();

private:
    const std::string* m_previous;
};

class RecordBuffer {
public:
    RecordBuffer(const std::string& port_name, RecordFactory factory, std::size_t length);
    ~RecordBuffer();
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    // The shared-memory segments of the port's shared_memory connections,
    // whose slots lend records their pixels. A retired segment (its
    // connection gone) is let go once no record lends from it.
    void addSegment(std::shared_ptr<SharedMemorySegment> segment);
    void retireSegment(const SharedMemorySegment* segment);

    // Decodes a record's plain CDR; a record that does not decode is refused
    // with PORT_ERROR and leaves the queue as it was. Bytes after the record
    // are passed over.
    OpenRTM::PortStatus receive(CdrSource& in);
    OpenRTM::PortStatus receive(const unsigned char* data, std::size_t size, ByteOrder order);
    // For a connection's first record: decodes it in `order` or, when only the
    // other order reads the whole record, in that one, and says which in `order`.
    OpenRTM::PortStatus receiveInEitherOrder(const unsigned char* data, std::size_t size,
                                             ByteOrder& order);

    // Applies a connection's buffer policy: its length (the newest records
    // stay), what a record arriving at a full buffer does, and how long a
    // read waits on an empty one. `block_bound` caps a blocked put's wait,
    // so a writer waiting on it does not take this reader for stalled.
    void setPolicy(const BufferPolicy& policy, std::chrono::milliseconds block_bound);

    bool isNew() const;
    std::size_t waiting() const;

    // Called on the receiving thread after each record is queued, outside the
    // buffer's lock; empty for none.
    void setOnReceived(std::function<void()> callback);

    // Called on the receiving thread with each record a writer put (its CDR
    // in this host's byte order) and what the buffer answered, outside the
    // buffer's lock; for the port's connector listeners. Empty for none: the
    // record is then not marshalled again.
    using PutObserver = std::function<void(const cdrMemoryStream&, OpenRTM::PortStatus)>;
    void setPutObserver(PutObserver observer);

    // The oldest waiting record, or null when none is waiting (after waiting
    // the read timeout, under the block empty policy).
    std::unique_ptr<InPortRecord> takeOldest();
    // Returns a record object to the pool so its storage serves a later record.
    // A record grown well past the usual size by a large one is let go.
    void recycle(std::unique_ptr<InPortRecord> record);

    // Records larger than this are refused (PORT_ERROR) before anything is
    // allocated for them. The ORB's giopMaxMsgSize unless set.
    void setMaxRecordSize(std::size_t bytes) { m_maxRecordSize = bytes; }
    std::size_t maxRecordSize() const { return m_maxRecordSize; }

    // Pooled storage beyond twice the usual record and this much is let go.
    static constexpr std::size_t kPoolSlack = 1024 * 1024;

private:
    // A pooled record for one of record_size bytes (a new one when the pool
    // has none, or only ones grown far beyond it).
    std::unique_ptr<InPortRecord> spareRecord(std::size_t record_size);
    // With the lock held: keeps the record as a spare when the pool has room
    // and its storage suits the usual records; otherwise frees it.
    void pool(std::unique_ptr<InPortRecord> record);
    bool oversized(const InPortRecord& record, std::size_t usual) const;
    // With the lock held: gives back the slots the record's storage was lent
    // from and drops its references to them.
    void returnLent(InPortRecord& record);
    void dropIdleRetiredSegments();
    // False, after a line now and then, for a record above the limit.
    bool admit(std::size_t size);
    // Decodes without a line on failure; true when the record decoded, with
    // `exact` when it used every byte.
    bool decodeInto(InPortRecord& record, const unsigned char* data, std::size_t size,
                    ByteOrder order, bool& exact);
    OpenRTM::PortStatus queue(std::unique_ptr<InPortRecord> record);
    OpenRTM::PortStatus queueRecord(std::unique_ptr<InPortRecord> record);

    const std::string m_portName;
    const RecordFactory m_factory;
    mutable std::mutex m_mutex;
    RingBuffer<std::unique_ptr<InPortRecord>> m_ring;
    std::vector<std::unique_ptr<InPortRecord>> m_spares;
    BufferPolicy m_policy;
    std::chrono::milliseconds m_blockWait{0};
    std::condition_variable m_room; // puts blocked on a full ring
    std::condition_variable m_arrival; // reads blocked on an empty ring
    std::function<void()> m_onReceived;
    PutObserver m_putObserver;
    // The ring's size, readable without the lock: components poll isNew every
    // cycle while writers' calls fill the ring.
    std::atomic<std::size_t> m_waiting{0};
    std::atomic<std::size_t> m_maxRecordSize;
    std::atomic<std::size_t> m_usualSize{0}; // the size of the last record received
    std::atomic<unsigned long> m_refused{0}; // records refused as too large
    std::size_t m_released = 0; // storage let go since the heap was last trimmed
    struct LendingSegment {
        std::shared_ptr<SharedMemorySegment> segment;
        bool retired = false;
    };
    std::vector<LendingSegment> m_segments;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_RECORDBUFFER_H
