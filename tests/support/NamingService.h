// A private omniNames for one test: listens on a free 127.0.0.1 port, keeps
// its log in a temporary directory, and is stopped by its PID.
#pragma once

#include "Process.h"
#include "TempDir.h"

#include <memory>
#include <string>

namespace skyplan::test {

class NamingService {
public:
    // Starts omniNames and waits until it accepts connections; throws
    // std::runtime_error when it does not come up.
    NamingService();
    ~NamingService();
    NamingService(const NamingService&) = delete;
    NamingService& operator=(const NamingService&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:PORT", as --ns and corba.nameservers take it.
    std::string address() const;
    // "corbaloc:iiop:127.0.0.1:PORT/NameService"
    std::string corbaloc() const;
    // "-o", "corba.nameservers:127.0.0.1:PORT" for a component's command line.
    std::vector<std::string> componentArgs() const;

    // Stops omniNames (SIGTERM, then SIGKILL) and waits for it.
    void stop();
    // Stops it and starts it again on the same port with an empty data
    // folder, as a naming service that lost its entries; throws
    // std::runtime_error when it does not come up.
    void restartEmpty();

private:
    // Starts omniNames on m_port with a fresh data folder; false when it
    // does not accept connections within 10 s.
    bool start();

    std::unique_ptr<TempDir> m_logDir;
    std::unique_ptr<Process> m_process;
    int m_port = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int freeLoopbackPort();
// True when something accepts connections on 127.0.0.1:port.
bool acceptsConnections(int port);

} // namespace skyplan::test
