#include "dataport/WriterWatch.h"

#include "dataport/CdrPut.h"

#include <omniORB4/omniORB.h>
#include <omnithread.h>

#include <sstream>

namespace RTC {
namespace dataport {

namespace {

// Connections are looked at this often; one with records arriving costs
// nothing but reading its counter.
const std::chrono::milliseconds kCheckInterval(1000);

} // namespace

WriterWatch::WriterWatch(Forget forget)
    : m_forget(std::move(forget))
{
    m_thread = std::thread(&WriterWatch::run, this);
}

WriterWatch::~WriterWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void WriterWatch::watch(const std::string& connector_id, std::vector<PortService_var> writers,
                        std::shared_ptr<const Counter> received, double stall_timeout,
                        double give_up_time)
{
    auto watched = std::make_shared<Watched>();
    watched->writers = std::move(writers);
    watched->received = std::move(received);
    watched->stallMs = static_cast<unsigned long>(std::max(1.0, stall_timeout * 1000.0));
    watched->health = ConnectionHealth(give_up_time);
    watched->giveUpTime = give_up_time;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watched[connector_id] = watched;
}

void WriterWatch::unwatch(const std::string& connector_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watched.erase(connector_id);
}

void WriterWatch::run()
{
    // omniORB keeps per-thread call timeouts only for threads it knows.
    omni_thread::ensure_self known_to_orb;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, kCheckInterval, [&] { return m_stopping; });
        if (m_stopping)
            break;
        auto watched = m_watched;
        lock.unlock();
        for (auto& entry : watched) {
            std::string reason = check(entry.first, *entry.second);
            if (!reason.empty()) {
                unwatch(entry.first);
                m_forget(entry.first, reason);
            }
        }
        lock.lock();
    }
}

std::string WriterWatch::check(const std::string& id, Watched& watched)
{
    unsigned long long received = watched.received ? watched.received->load() : 0;
    if (received != watched.lastReceived) {
        watched.lastReceived = received;
        watched.health.answered();
        return std::string();
    }
    omniORB::setClientThreadCallTimeout(static_cast<CORBA::ULong>(watched.stallMs));
    for (PortService_var& writer : watched.writers) {
        try {
            ConnectorProfile_var profile = writer->get_connector_profile(id.c_str());
            // Asked twice, a second apart: a connection being made is not listed
            // by its writer until the whole connect has run.
            if (std::string(profile->connector_id.in()).empty()) {
                if (++watched.unlisted >= 2)
                    return "its writer's port no longer lists it";
                return std::string();
            }
            watched.unlisted = 0;
        } catch (const CORBA::Exception& e) {
            if (failureOutcome(e) == PutOutcome::Gone)
                return std::string("its writer no longer exists (") + e._name() + ")";
            if (watched.health.failed(ConnectionHealth::Clock::now()) ==
                ConnectionHealth::Change::GiveUp) {
                std::ostringstream text;
                text << "its writer has not answered for " << watched.giveUpTime << " s ("
                     << e._name() << ")";
                return text.str();
            }
            return std::string();
        }
    }
    watched.health.answered();
    return std::string();
}

} // namespace dataport
} // namespace RTC
