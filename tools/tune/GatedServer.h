// cpp-httplib's server, with its connections kept off its workers: the
// library would give each connection a pool thread for its whole life, so
// that a few idle, slow or streaming clients hold every one. Here the
// connections wait in a ConnectionGate until a whole request has arrived;
// a small pool of workers answers one request each through the library's
// own request processing and hands the connection back to the gate for
// the next. Requests a divert takes (the streams) leave the workers too.
#pragma once

#include "ConnectionGate.h"
#include "RequestHead.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tune {

constexpr std::size_t kRequestWorkers = 8;
// Whole requests waiting for a worker; more get a 503 line.
constexpr std::size_t kMaxQueuedRequests = 1024;

class GatedServer : public httplib::Server {
public:
    // Takes a request's connection instead of the library (true when taken).
    using Divert = std::function<bool(int fd, const RequestHead& head)>;

    explicit GatedServer(GateSettings settings = {}, std::size_t workers = kRequestWorkers);
    ~GatedServer() override;

    void setDivert(Divert divert) { m_divert = std::move(divert); }
    // After stop() and the end of listen_after_bind(): ends the gate and the workers.
    void shutdownConnections();

private:
    // Called by the library's accept loop (inline, see the constructor).
    bool process_and_close_socket(socket_t sock) override;
    void work();
    void answer(int fd, std::string bytes);

    ConnectionGate m_gate;
    Divert m_divert;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<int, std::string>> m_requests;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace tune
