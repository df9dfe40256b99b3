// Ports of rtctl's own connected to one or more OutPorts, taking their
// records as CDR with the wall-clock time each arrived (noted on arrival,
// so a record that waits while another is handled keeps its own time).
#pragma once

#include "OwnPort.h"
#include "PortConnection.h"
#include "RawPorts.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace rtctl {

class Receivers {
public:
    Receivers(Client& client, const std::vector<PortInfo>& sources, const Properties& overrides,
              const char* purpose);
    ~Receivers();

    // The next record of any source, oldest first within a source; false when
    // none arrives before the deadline or a stop signal.
    bool next(std::chrono::steady_clock::time_point deadline, std::size_t& source,
              RawRecord& record, std::uint64_t& arrival_ns);

private:
    struct Source {
        std::unique_ptr<OwnPort<RawInPort>> port;
        std::deque<std::uint64_t> arrivals;
    };
    void noteArrival(std::size_t source);

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::unique_ptr<Source>> m_sources;
    std::size_t m_nextSource = 0; // sources take turns
};

} // namespace rtctl
