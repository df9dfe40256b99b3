#include "ConnectionGate.h"

#include "RequestHead.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tune {

namespace {

const char* reasonPhrase(int status)
{
    switch (status) {
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

void answerAndClose(int fd, int status, const std::string& message)
{
    const std::string body = message + "\n";
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Best effort and never blocking: a client that reads nothing loses the line.
    (void)::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
}

ConnectionGate::ConnectionGate(GateSettings settings, Ready ready)
    : m_settings(settings)
    , m_ready(std::move(ready))
{
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = pipe_ends[0];
        m_wakeWrite = pipe_ends[1];
    }
    m_thread = std::thread([this] { run(); });
}

ConnectionGate::~ConnectionGate()
{
    stop();
    for (auto& entry : m_waiting)
        ::close(entry.first);
    for (auto& entry : m_incoming)
        ::close(entry.first);
    if (m_wakeRead >= 0)
        ::close(m_wakeRead);
    if (m_wakeWrite >= 0)
        ::close(m_wakeWrite);
}

void ConnectionGate::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void ConnectionGate::wake()
{
    const char byte = 1;
    if (m_wakeWrite >= 0)
        (void)::write(m_wakeWrite, &byte, 1);
}

std::size_t ConnectionGate::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

void ConnectionGate::add(int fd, std::string bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopping && m_count < m_settings.maxWaiting) {
            m_incoming.emplace_back(fd, std::move(bytes));
            ++m_count;
            fd = -1;
        }
    }
    if (fd >= 0)
        return answerAndClose(fd, 503,
                              "too many connections are waiting (" +
                                  std::to_string(m_settings.maxWaiting) + "); try again");
    wake();
}

// A connection leaves the count before it is closed, so that a client that
// sees it closed sees it counted out too.
void ConnectionGate::release(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_count;
    }
    ::close(fd);
}

void ConnectionGate::refuse(int fd, int status, const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_count;
    }
    answerAndClose(fd, status, message);
}

bool ConnectionGate::readFrom(int fd, Waiting& waiting)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            waiting.bytes.append(buffer, static_cast<std::size_t>(got));
            if (waiting.bytes.size() > kMaxHeadBytes + m_settings.maxBody)
                break;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Closed by the client (or failed): nothing to answer.
        release(fd);
        return false;
    }
    const HeadScan scan = scanRequest(waiting.bytes, m_settings.maxBody);
    switch (scan.state) {
    case HeadState::Incomplete:
        return true;
    case HeadState::TooLarge:
        refuse(fd, 431,
               "the request head is longer than " + std::to_string(kMaxHeadBytes) + " bytes");
        return false;
    case HeadState::Chunked:
        refuse(fd, 411, "send a Content-Length, not a chunked body");
        return false;
    case HeadState::Complete:
        break;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_count;
    }
    m_ready(fd, std::move(waiting.bytes));
    return false;
}

void ConnectionGate::run()
{
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            const auto deadline = std::chrono::steady_clock::now() + m_settings.requestTime;
            for (auto& entry : m_incoming)
                m_waiting[entry.first] = Waiting{std::move(entry.second), deadline};
            m_incoming.clear();
        }
        // Bytes that came with a connection may already be a whole request.
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (!it->second.bytes.empty() &&
                scanRequest(it->second.bytes, m_settings.maxBody).state != HeadState::Incomplete) {
                const int fd = it->first;
                Waiting waiting = std::move(it->second);
                it = m_waiting.erase(it);
                if (readFrom(fd, waiting))
                    m_waiting[fd] = std::move(waiting);
            } else {
                ++it;
            }
        }

        polled.clear();
        polled.push_back(pollfd{m_wakeRead, POLLIN, 0});
        auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::seconds(1);
        for (const auto& entry : m_waiting) {
            polled.push_back(pollfd{entry.first, POLLIN, 0});
            next = std::min(next, entry.second.deadline);
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(wait));
        if (ready < 0 && errno != EINTR)
            continue;
        if (polled[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wakeRead, drain, sizeof drain) > 0) { }
        }
        for (std::size_t i = 1; i < polled.size(); ++i) {
            if (polled[i].revents == 0)
                continue;
            auto found = m_waiting.find(polled[i].fd);
            if (found == m_waiting.end())
                continue;
            if (!readFrom(found->first, found->second))
                m_waiting.erase(found);
        }
        now = std::chrono::steady_clock::now();
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it->second.deadline > now) {
                ++it;
                continue;
            }
            const int fd = it->first;
            const bool begun = !it->second.bytes.empty();
            it = m_waiting.erase(it);
            if (begun) {
                refuse(fd, 408,
                       "the request did not arrive whole within " +
                           std::to_string(m_settings.requestTime.count() / 1000) + " s");
            } else {
                // An idle connection (a browser's keep-alive): closed quietly.
                release(fd);
            }
        }
    }
}

} // namespace tune
