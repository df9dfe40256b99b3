#include "StreamHub.h"

#include "ConnectionGate.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace tune {

namespace {

bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false; // closed, or no room for 5 s (SO_SNDTIMEO)
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The viewer went away: readable with nothing to read.
bool closedByPeer(int fd)
{
    pollfd polled{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&polled, 1, 0) <= 0)
        return false;
    if (polled.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

} // namespace

StreamHub::StreamHub(std::size_t max_streams)
    : m_max(max_streams)
{ }

StreamHub::~StreamHub()
{
    stop();
}

void StreamHub::stop()
{
    m_stopping = true;
    std::list<std::unique_ptr<Viewer>> viewers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        viewers.swap(m_viewers);
    }
    for (auto& viewer : viewers)
        viewer->thread.join();
}

std::size_t StreamHub::active() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t count = 0;
    for (const auto& viewer : m_viewers)
        count += viewer->done ? 0 : 1;
    return count;
}

void StreamHub::reap()
{
    for (auto it = m_viewers.begin(); it != m_viewers.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_viewers.erase(it);
        } else {
            ++it;
        }
    }
}

void StreamHub::open(int fd, StreamSource source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    reap();
    if (m_stopping || m_viewers.size() >= m_max)
        return answerAndClose(fd, 503,
                              "the images are streamed to " + std::to_string(m_max) +
                                  " viewers already; close one and reload");
    m_viewers.emplace_back(new Viewer);
    Viewer* viewer = m_viewers.back().get();
    viewer->thread = std::thread([this, fd, viewer, source = std::move(source)] {
        serve(fd, source);
        viewer->done = true;
    });
}

void StreamHub::serve(int fd, const StreamSource& source)
{
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const std::string head = "HTTP/1.1 200 OK\r\n"
                             "Content-Type: multipart/x-mixed-replace; boundary=frame\r\n"
                             "Cache-Control: no-store\r\n"
                             "X-Frame-Options: DENY\r\n"
                             "Connection: close\r\n\r\n";
    bool open = sendAll(fd, head.data(), head.size());
    std::uint64_t last = 0;
    while (open && !m_stopping) {
        std::shared_ptr<const std::string> jpeg;
        // Wake now and then to notice a closed page or a stopping server.
        if (!source(&last, std::chrono::milliseconds(250), &jpeg) || !jpeg) {
            open = !closedByPeer(fd);
            continue;
        }
        const std::string part = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
            std::to_string(jpeg->size()) + "\r\n\r\n";
        open = sendAll(fd, part.data(), part.size()) && sendAll(fd, jpeg->data(), jpeg->size()) &&
            sendAll(fd, "\r\n", 2);
    }
    ::close(fd);
}

} // namespace tune
