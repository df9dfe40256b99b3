#include "GatedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tune {

namespace {

// The accept loop hands each connection on at once: the gate, not a pool
// thread, holds it.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { }
};

constexpr int kIoTimeoutMs = 5000;

void addressOf(int fd, bool peer, std::string& ip, int& port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                            : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ip.clear();
    port = 0;
    if (result != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// A connection whose request the gate has read already: the library reads
// those bytes first, then (never, for a whole request) the socket.
class GatedStream : public httplib::Stream {
public:
    GatedStream(int fd, std::string bytes)
        : m_fd(fd)
        , m_bytes(std::move(bytes))
    { }

    bool is_readable() const override { return m_pos < m_bytes.size() || waitFor(POLLIN); }
    bool is_writable() const override { return waitFor(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_pos < m_bytes.size()) {
            const std::size_t n = std::min(size, m_bytes.size() - m_pos);
            std::memcpy(ptr, m_bytes.data() + m_pos, n);
            m_pos += n;
            return static_cast<ssize_t>(n);
        }
        if (!waitFor(POLLIN))
            return -1;
        return ::recv(m_fd, ptr, size, MSG_DONTWAIT);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!waitFor(POLLOUT))
            return -1;
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        addressOf(m_fd, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        addressOf(m_fd, false, ip, port);
    }
    socket_t socket() const override { return m_fd; }

    // What came after the request (a pipelined next one).
    std::string rest() const { return m_bytes.substr(std::min(m_pos, m_bytes.size())); }

private:
    bool waitFor(short events) const
    {
        pollfd polled{m_fd, events, 0};
        int ready;
        do
            ready = ::poll(&polled, 1, kIoTimeoutMs);
        while (ready < 0 && errno == EINTR);
        return ready > 0 && (polled.revents & (events | POLLHUP)) != 0;
    }

    int m_fd;
    std::string m_bytes;
    std::size_t m_pos = 0;
};

} // namespace

GatedServer::GatedServer(GateSettings settings, std::size_t workers)
    : m_gate(settings, [this](int fd, std::string bytes) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_requests.size() >= kMaxQueuedRequests) {
            lock.unlock();
            return answerAndClose(fd, 503, "the server is busy; try again");
        }
        m_requests.emplace_back(fd, std::move(bytes));
        m_wake.notify_one();
    })
{
    new_task_queue = [] { return new InlineQueue; };
    for (std::size_t i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

GatedServer::~GatedServer()
{
    shutdownConnections();
}

void GatedServer::shutdownConnections()
{
    m_gate.stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        if (worker.joinable())
            worker.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& request : m_requests)
        ::close(request.first);
    m_requests.clear();
}

bool GatedServer::process_and_close_socket(socket_t sock)
{
    m_gate.add(sock);
    return true;
}

void GatedServer::work()
{
    for (;;) {
        std::pair<int, std::string> request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
            if (m_stopping)
                return;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        answer(request.first, std::move(request.second));
    }
}

void GatedServer::answer(int fd, std::string bytes)
{
    RequestHead head;
    if (m_divert && parseHead(bytes, head) && m_divert(fd, head))
        return;
    GatedStream stream(fd, std::move(bytes));
    bool closed = false;
    const bool ok = process_request(stream, false, closed, [&](httplib::Request& req) {
        stream.get_remote_ip_and_port(req.remote_addr, req.remote_port);
        stream.get_local_ip_and_port(req.local_addr, req.local_port);
    });
    if (!ok || closed) {
        ::close(fd);
        return;
    }
    // Kept alive: the next request waits in the gate, not here.
    m_gate.add(fd, stream.rest());
}

} // namespace tune
