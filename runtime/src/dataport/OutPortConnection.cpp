#include "dataport/OutPortConnection.h"

#include <omniORB4/omniORB.h>
#include <omnithread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "coil/Log.h"

namespace RTC {
namespace dataport {

namespace {

using Clock = std::chrono::steady_clock;

// A stalled reader is asked this often whether it answers again, so a
// resumed reader is served again well within a second.
const std::chrono::milliseconds kProbeInterval(200);
// How long telling a peer's port that the connection ended may take.
const CORBA::ULong kNotifyTimeoutMs = 1000;

std::chrono::milliseconds milliseconds(double seconds)
{
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000.0)));
}

std::size_t sizeOf(const MarshalledRecord& record)
{
    return record.size();
}
std::size_t sizeOf(const RecordBytes& record)
{
    return record.size();
}
void copyInto(const MarshalledRecord& record, unsigned char* to)
{
    record.copyTo(to);
}
void copyInto(const RecordBytes& record, unsigned char* to)
{
    if (!record.empty())
        std::memcpy(to, record.data(), record.size());
}

} // namespace

OutPortConnection::OutPortConnection(Setup setup)
    : m_setup(std::move(setup))
    , m_stallBound(milliseconds(m_setup.policy.stallTimeout))
    , m_health(m_setup.policy.giveUpTime)
    , m_queue(m_setup.policy.buffer, m_setup.policy.push, m_setup.policy.skipCount)
{
    // The writer's thread waits this long at most for a reader under flush.
    omniORB::setClientCallTimeout(m_setup.inport, static_cast<CORBA::ULong>(m_stallBound.count()));
    m_thread = std::thread(&OutPortConnection::run, this);
}

OutPortConnection::~OutPortConnection()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    m_room.notify_all();
    m_thread.join();
}

bool OutPortConnection::send(const MarshalledRecord& record)
{
    ++m_written;
    if (m_stalled.load() || m_ending.load()) {
        ++m_dropped;
        return false;
    }
    PutResult result = put(record);
    if (result.outcome == PutOutcome::Taken) {
        ++m_sent;
        return true;
    }
    ++m_dropped;
    noteResult(result);
    return false;
}

bool OutPortConnection::hand(SharedRecord record)
{
    ++m_written;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_endReason.empty() || m_closing) {
        ++m_dropped;
        return false;
    }
    auto offer = m_queue.offer(record);
    if (offer == PushQueue<SharedRecord>::Offer::Full &&
        m_setup.policy.buffer.full == FullPolicy::Block) {
        // The write waits for room, at most the (capped) write timeout.
        m_room.wait_for(lock, milliseconds(m_setup.policy.buffer.writeTimeout),
                        [&] { return !m_queue.full() || m_closing || !m_endReason.empty(); });
        if (!m_closing && m_endReason.empty())
            offer = m_queue.offer(record);
    }
    if (offer == PushQueue<SharedRecord>::Offer::Full) {
        ++m_dropped;
        return false;
    }
    if (offer == PushQueue<SharedRecord>::Offer::StoredOverOldest)
        ++m_dropped;
    if (m_setup.policy.subscription == Subscription::New)
        m_wake.notify_all();
    return true;
}

void OutPortConnection::describe(SDOPackage::NVList& properties) const
{
    auto set = [&](const char* key, const std::string& value) {
        CORBA::ULong at = properties.length();
        for (CORBA::ULong i = 0; i < properties.length(); ++i)
            if (std::string(properties[i].name.in()) == key)
                at = i;
        if (at == properties.length()) {
            properties.length(at + 1);
            properties[at].name = key;
        }
        properties[at].value <<= value.c_str();
    };
    set("status.state", m_ending.load() ? "ended" : m_stalled.load() ? "stalled" : "ok");
    set("status.written", std::to_string(m_written.load()));
    set("status.sent", std::to_string(m_sent.load()));
    set("status.dropped", std::to_string(m_dropped.load()));
    if (m_setup.segment)
        set("status.whole", std::to_string(m_whole.load()));
}

void OutPortConnection::run()
{
    // omniORB keeps per-thread call timeouts only for threads it knows.
    omni_thread::ensure_self known_to_orb;
    // Every call of this thread (puts, probes, telling peers) has a bound.
    omniORB::setClientThreadCallTimeout(static_cast<CORBA::ULong>(m_stallBound.count()));
    const Subscription subscription = m_setup.policy.subscription;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / m_setup.policy.pushRate));
    Clock::time_point next_tick = Clock::now() + period;

    std::unique_lock<std::mutex> lock(m_mutex);
    auto stopping = [&] { return m_closing || !m_endReason.empty(); };
    while (!m_closing) {
        if (!m_endReason.empty()) {
            finishEnding();
            return;
        }
        if (m_health.stalled()) {
            m_wake.wait_for(lock, kProbeInterval, stopping);
            if (stopping())
                continue;
            lock.unlock();
            probe();
            lock.lock();
            continue;
        }
        switch (subscription) {
        case Subscription::Flush:
            m_wake.wait(lock, [&] { return stopping() || m_health.stalled(); });
            continue;
        case Subscription::New:
            m_wake.wait(lock, [&] { return stopping() || !m_queue.empty(); });
            break;
        case Subscription::Periodic:
            m_wake.wait_until(lock, next_tick, stopping);
            next_tick += period;
            if (next_tick < Clock::now())
                next_tick = Clock::now() + period;
            break;
        }
        if (stopping())
            continue;
        sendQueued(lock);
    }
}

bool OutPortConnection::sendQueued(std::unique_lock<std::mutex>& lock)
{
    std::size_t passed_over = 0;
    std::vector<SharedRecord> records = m_queue.take(passed_over);
    m_dropped += passed_over;
    if (records.empty() && m_setup.policy.subscription == Subscription::Periodic &&
        m_setup.policy.buffer.empty == EmptyPolicy::Readback && m_lastSent)
        records.push_back(m_lastSent);
    m_room.notify_all();
    if (records.empty())
        return true;

    lock.unlock();
    bool all_taken = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        PutResult result = put(*records[i]);
        if (result.outcome == PutOutcome::Taken) {
            ++m_sent;
            continue;
        }
        // This record and the rest of this wake's are lost.
        m_dropped += records.size() - i;
        all_taken = false;
        noteResult(result);
        if (result.outcome != PutOutcome::NotTaken && result.outcome != PutOutcome::RecordRefused)
            break;
    }
    lock.lock();
    m_lastSent = records.back();
    return all_taken;
}

template <typename Record>
PutResult OutPortConnection::put(const Record& record)
{
    if (!m_setup.segment)
        return putRecord(m_setup.inport, record);
    SharedRecordNotice notice;
    const auto staged = m_setup.segment->stage(
        sizeOf(record), [&](unsigned char* to) { copyInto(record, to); }, &notice);
    if (staged == SharedMemorySegment::Staged::Ready ||
        staged == SharedMemorySegment::Staged::NoSpace)
        noteRoom(staged == SharedMemorySegment::Staged::NoSpace);
    // A record too large for the segment, or one that finds its reader still
    // reading an older one, goes whole.
    if (staged != SharedMemorySegment::Staged::Ready) {
        ++m_whole;
        return putRecord(m_setup.inport, record);
    }
    return putShared(m_setup.inport, notice);
}

void OutPortConnection::noteRoom(bool full)
{
    if (full == m_segmentFull)
        return;
    m_segmentFull = full;
    const std::string prefix = "OutPort " + m_setup.portName + ": connection " + m_setup.id + ": ";
    if (full)
        log::warn(prefix + "no room in shared memory (" + m_setup.segment->lastError() +
                  "); records go through the ORB until there is");
    else
        log::warn(prefix + "room in shared memory again; records go through it");
}

void OutPortConnection::probe()
{
    try {
        if (m_setup.inport->_non_existent())
            end("its reader no longer exists");
        else
            noteAnswer();
    } catch (const CORBA::Exception& e) {
        if (failureOutcome(e) == PutOutcome::Gone)
            end(std::string("its reader no longer exists (") + e._name() + ")");
        else
            noteFailure(e._name());
    }
}

void OutPortConnection::noteResult(const PutResult& result)
{
    switch (result.outcome) {
    case PutOutcome::Taken:
    case PutOutcome::NotTaken:
        break;
    case PutOutcome::RecordRefused:
        log::warn("OutPort " + m_setup.portName + ": a record could not be sent on connection " +
                  m_setup.id + " (" + result.detail + ")");
        break;
    case PutOutcome::Stalled:
        noteFailure(result.detail);
        break;
    case PutOutcome::Gone:
        end("its reader no longer exists (" + result.detail + ")");
        break;
    }
}

void OutPortConnection::noteAnswer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_health.answered() == ConnectionHealth::Change::Resumed) {
        m_stalled = false;
        log::warn("OutPort " + m_setup.portName + ": connection " + m_setup.id +
                  ": its reader answers again; served again");
    }
}

void OutPortConnection::noteFailure(const std::string& detail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (m_health.failed(Clock::now())) {
    case ConnectionHealth::Change::Stalled:
        m_stalled = true;
        log::warn("OutPort " + m_setup.portName + ": connection " + m_setup.id +
                  " stalled: its reader did not answer within " +
                  std::to_string(m_stallBound.count()) + " ms (" + detail +
                  "); skipped until it answers");
        m_wake.notify_all();
        break;
    case ConnectionHealth::Change::GiveUp:
        m_ending = true;
        if (m_endReason.empty()) {
            std::ostringstream text;
            text << "its reader has not answered for " << m_setup.policy.giveUpTime << " s ("
                 << detail << ")";
            m_endReason = text.str();
        }
        m_wake.notify_all();
        break;
    default:
        break;
    }
}

void OutPortConnection::end(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_endReason.empty())
        m_endReason = reason;
    m_ending = true;
    m_wake.notify_all();
}

void OutPortConnection::finishEnding()
{
    // Called with m_mutex held by run(), which returns right after.
    const std::string reason = m_endReason;
    const bool closing = m_closing;
    m_stalled = true; // the writer stops trying at once
    m_room.notify_all();
    m_mutex.unlock();
    log::warn("OutPort " + m_setup.portName + ": connection " + m_setup.id + " dropped: " + reason);
    if (m_setup.onLost && !closing)
        m_setup.onLost(m_setup.id);
    // Best effort: the reader's port forgets the connection too.
    omniORB::setClientThreadCallTimeout(kNotifyTimeoutMs);
    for (const PortService_var& peer : m_setup.peers) {
        if (closing)
            break;
        try {
            peer->notify_disconnect(m_setup.id.c_str());
        } catch (const CORBA::Exception&) { }
    }
    m_ended = true;
    m_mutex.lock();
}

} // namespace dataport
} // namespace RTC
