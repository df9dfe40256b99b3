#include "LoadClients.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tunetest {

namespace {

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Kept for the refusal lines, not for the frames.
constexpr std::size_t kKeptBytes = 4096;

} // namespace

LoadClients::LoadClients(int port)
    : m_port(port)
    , m_thread([this] { run(); })
{ }

LoadClients::~LoadClients()
{
    m_stop = true;
    m_thread.join();
    for (Client& client : m_clients)
        if (client.fd >= 0)
            ::close(client.fd);
}

int LoadClients::connectOne()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

void LoadClients::open(Client& client)
{
    client.fd = connectOne();
    client.received.clear();
    if (client.fd < 0)
        return;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
    std::string start;
    if (client.kind == Kind::Slow)
        start = "GET / HTTP/1.1\r\n" + host;
    else if (client.kind == Kind::Stream)
        start = "GET /stream.mjpg HTTP/1.1\r\n" + host + "\r\n";
    if (!start.empty())
        (void)::send(client.fd, start.data(), start.size(), MSG_NOSIGNAL);
    client.nextByteMs = nowMs() + 1000;
}

void LoadClients::add(Kind kind, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i) {
        m_clients.emplace_back();
        m_clients.back().kind = kind;
        open(m_clients.back());
    }
}

void LoadClients::addIdle(int count)
{
    add(Kind::Idle, count);
}

void LoadClients::addSlow(int count)
{
    add(Kind::Slow, count);
}

void LoadClients::addStreams(int count)
{
    add(Kind::Stream, count);
}

void LoadClients::run()
{
    std::vector<pollfd> polled;
    std::vector<std::size_t> which;
    while (!m_stop) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            polled.clear();
            which.clear();
            const long long now = nowMs();
            for (std::size_t i = 0; i < m_clients.size(); ++i) {
                Client& client = m_clients[i];
                // A refused stream stays refused; the others are opened again.
                if (client.fd < 0 && (client.kind != Kind::Stream || client.received.empty()))
                    open(client);
                if (client.fd < 0)
                    continue;
                if (client.kind == Kind::Slow && now >= client.nextByteMs) {
                    const char byte = 'X';
                    (void)::send(client.fd, &byte, 1, MSG_NOSIGNAL);
                    client.nextByteMs = now + 1000;
                }
                polled.push_back(pollfd{client.fd, POLLIN, 0});
                which.push_back(i);
            }
        }
        ::poll(polled.data(), polled.size(), 50);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t k = 0; k < polled.size(); ++k) {
            if (polled[k].revents == 0)
                continue;
            Client& client = m_clients[which[k]];
            char buffer[65536];
            const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                if (client.received.size() < kKeptBytes)
                    client.received.append(buffer, static_cast<std::size_t>(got));
                else
                    client.received.back() = '+'; // frames keep coming
                continue;
            }
            ::close(client.fd);
            client.fd = -1;
        }
    }
}

int LoadClients::idleOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Client& client : m_clients)
        count += client.kind == Kind::Idle && client.fd >= 0;
    return count;
}

int LoadClients::slowOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Client& client : m_clients)
        count += client.kind == Kind::Slow && client.fd >= 0;
    return count;
}

std::vector<std::string> LoadClients::streamStatusLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    for (const Client& client : m_clients)
        if (client.kind == Kind::Stream)
            lines.push_back(client.received.substr(0, client.received.find("\r\n")));
    return lines;
}

std::vector<std::string> LoadClients::streamRefusals()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> refusals;
    for (const Client& client : m_clients) {
        if (client.kind != Kind::Stream || client.received.rfind("HTTP/1.1 503", 0) != 0)
            continue;
        const std::size_t body = client.received.find("\r\n\r\n");
        refusals.push_back(body == std::string::npos ? "" : client.received.substr(body + 4));
    }
    return refusals;
}

int LoadClients::streamsWithFrames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Client& client : m_clients)
        count +=
            client.kind == Kind::Stream && client.received.find("--frame") != std::string::npos;
    return count;
}

double timedGet(int port, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto response = client.Get(path.c_str());
    if (!response || response->status != 200)
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace tunetest
