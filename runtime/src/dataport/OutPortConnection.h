// One connection of an OutPort to one InPort. Under flush the writer's
// thread sends, waiting at most the stall bound; a reader that does not
// answer in time is marked stalled and skipped while the connection's own
// thread probes it. Under new and periodic the connection's thread sends
// from the connection's buffer, so write() costs a hand-off. A connection
// ends only when its reader no longer exists or has failed without a break
// for the give-up time; the connection's thread then tells the reader's port.
#ifndef RTM_DATAPORT_OUTPORTCONNECTION_H
#define RTM_DATAPORT_OUTPORTCONNECTION_H

#include "dataport/CdrPut.h"
#include "dataport/ConnectionHealth.h"
#include <rtm/ConnectionPolicy.h>
#include "dataport/PushQueue.h"

#include <rtm/idl/RTCSkel.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace RTC {
namespace dataport {

class OutPortConnection {
public:
    struct Setup {
        std::string portName; // for its lines
        std::string id; // connector id
        OpenRTM::InPortCdr_var inport;
        // Under shared_memory, the reader's segment for this connection.
        std::shared_ptr<SharedMemorySegment> segment;
        bool littleEndian = true;
        ConnectionPolicy policy;
        // The connector's other ports, told when the connection ends by itself.
        std::vector<PortService_var> peers;
        // Called on the connection's thread when it ends by itself, before the
        // peers are told: the port forgets the connection.
        std::function<void(const std::string& id)> onLost;
    };

    using SharedRecord = std::shared_ptr<const RecordBytes>;

    explicit OutPortConnection(Setup setup);
    // Stops the connection's thread; a call to the reader under way ends
    // within the stall bound.
    ~OutPortConnection();
    OutPortConnection(const OutPortConnection&) = delete;
    OutPortConnection& operator=(const OutPortConnection&) = delete;

    const std::string& id() const { return m_setup.id; }
    bool littleEndian() const { return m_setup.littleEndian; }
    bool sendsOnItsOwnThread() const { return m_setup.policy.subscription != Subscription::Flush; }
    // True once the connection is ending by itself: nothing more is sent.
    bool ending() const { return m_ending.load(); }
    // True once it has ended, its peers told; the port then removes it.
    bool ended() const { return m_ended.load(); }

    // Flush, on the writer's thread: true when the reader took the record.
    bool send(const MarshalledRecord& record);
    // New and periodic: true when the connection's buffer kept the record.
    bool hand(SharedRecord record);

    // The live state as connector-profile properties (status.*).
    void describe(SDOPackage::NVList& properties) const;

private:
    void run();
    // Sends what the push policy takes from the buffer; false on a failure.
    bool sendQueued(std::unique_lock<std::mutex>& lock);
    // One record to the reader: through the segment under shared_memory when
    // it takes it, else whole.
    template <typename Record>
    PutResult put(const Record& record);
    // One line when shared memory runs out of room, one when it has room again.
    void noteRoom(bool full);
    void probe();
    // Marks the connection stalled, resumed or ended as a put's result says.
    void noteResult(const PutResult& result);
    void noteAnswer();
    void noteFailure(const std::string& detail);
    void end(const std::string& reason);
    void finishEnding();

    const Setup m_setup;
    const std::chrono::milliseconds m_stallBound;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // the connection's thread
    std::condition_variable m_room; // writers blocked on a full buffer
    ConnectionHealth m_health;
    PushQueue<SharedRecord> m_queue;
    SharedRecord m_lastSent; // for periodic readback
    std::string m_endReason; // set once the connection is to end
    bool m_closing = false;
    bool m_segmentFull = false; // the last record did not fit the file system
    std::atomic<bool> m_stalled{false};
    std::atomic<bool> m_ending{false};
    std::atomic<bool> m_ended{false};

    std::atomic<unsigned long long> m_written{0};
    std::atomic<unsigned long long> m_sent{0};
    std::atomic<unsigned long long> m_dropped{0};
    std::atomic<unsigned long long> m_whole{0}; // shared_memory: records put whole

    std::thread m_thread;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_OUTPORTCONNECTION_H
