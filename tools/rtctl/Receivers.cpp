#include "Receivers.h"

#include "DataRecords.h"

namespace rtctl {

Receivers::Receivers(Client& client, const std::vector<PortInfo>& sources,
                     const Properties& overrides, const char* purpose)
{
    PortableServer::POA_var poa = activeRootPoa(client.orb());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const PortInfo& info = sources[i];
        auto source = std::make_unique<Source>();
        const std::string name = std::string("rtctl.") + purpose + std::to_string(i);
        source->port = std::make_unique<OwnPort<RawInPort>>(poa, name.c_str(), info.dataType);
        (*source->port)->setOnReceived([this, i] { noteArrival(i); });
        m_sources.push_back(std::move(source));
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const PortInfo& info = sources[i];
        const Properties properties = ownConnectionProperties(info.dataType, overrides);
        connectPorts(info.label + "_rtctl." + purpose,
                     {info.ref.in(), (*m_sources[i]->port)->getPortRef()}, properties,
                     info.label + " to rtctl");
    }
}

Receivers::~Receivers()
{
    for (auto& source : m_sources)
        (*source->port)->setOnReceived(nullptr);
}

void Receivers::noteArrival(std::size_t source)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& arrivals = m_sources[source]->arrivals;
        // As the port's buffer does, the newest are kept when rtctl falls behind.
        if (arrivals.size() == RTC::InPortBase::kBufferLength)
            arrivals.pop_front();
        arrivals.push_back(wallClockNs());
    }
    m_arrived.notify_one();
}

bool Receivers::next(std::chrono::steady_clock::time_point deadline, std::size_t& source,
                     RawRecord& record, std::uint64_t& arrival_ns)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!StopSignal::raised()) {
        for (std::size_t turn = 0; turn < m_sources.size(); ++turn) {
            const std::size_t i = (m_nextSource + turn) % m_sources.size();
            Source& s = *m_sources[i];
            if (s.arrivals.empty())
                continue;
            arrival_ns = s.arrivals.front();
            s.arrivals.pop_front();
            lock.unlock();
            const bool taken = (*s.port)->take(record);
            lock.lock();
            if (!taken)
                continue;
            source = i;
            m_nextSource = i + 1;
            return true;
        }
        // Short waits, so a stop signal is seen soon.
        const auto wake =
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
        m_arrived.wait_until(lock, wake);
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    return false;
}

} // namespace rtctl
