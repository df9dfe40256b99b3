#include "NamingService.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace skyplan::test {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

int freeLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("cannot open a socket");
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot find a free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

bool acceptsConnections(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = loopback(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

NamingService::NamingService()
{
    // Another program may take the port between the check and omniNames'
    // bind: try a few ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeLoopbackPort();
        if (start())
            return;
        stop();
    }
    throw std::runtime_error("omniNames did not start on a loopback port");
}

bool NamingService::start()
{
    m_logDir.reset(new TempDir("omninames"));
    std::string port = std::to_string(m_port);
    ProcessOptions options;
    options.logName = "omniNames-" + port;
    m_process.reset(new Process(
        "/usr/bin/omniNames",
        {"-start", port, "-logdir", m_logDir->path(), "-ORBendPoint", "giop:tcp:127.0.0.1:" + port},
        options));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_process->running() && std::chrono::steady_clock::now() < deadline) {
        if (acceptsConnections(m_port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void NamingService::restartEmpty()
{
    stop();
    // The old socket may linger a moment before the port can be bound again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (start())
            return;
        stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    throw std::runtime_error("omniNames did not start again on port " + std::to_string(m_port));
}

NamingService::~NamingService()
{
    stop();
}

void NamingService::stop()
{
    if (!m_process)
        return;
    if (m_process->running()) {
        m_process->signal(SIGTERM);
        if (!m_process->waitExit(std::chrono::seconds(5)))
            m_process->signal(SIGKILL);
        m_process->waitExit(std::chrono::seconds(5));
    }
    m_process.reset();
}

std::string NamingService::address() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string NamingService::corbaloc() const
{
    return "corbaloc:iiop:" + address() + "/NameService";
}

std::vector<std::string> NamingService::componentArgs() const
{
    return {"-o", "corba.nameservers:" + address()};
}

} // namespace skyplan::test
