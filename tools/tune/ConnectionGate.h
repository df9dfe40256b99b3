// Where connections wait until a whole request has arrived, all on one
// poll thread, so that idle keep-alive connections and clients that send a
// byte now and then hold no request worker. Each connection gets a fixed
// time for its whole request (not per read); one that has not sent it by
// then is closed (with a 408 line if it had begun), one whose head is too
// long gets a 431 line.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tune {

struct GateSettings {
    std::chrono::milliseconds requestTime{5000}; // for the whole request, from arrival
    std::size_t maxWaiting = 4096; // connections waiting at once; more get a 503 line
    std::size_t maxBody = 16 * 1024; // bodies read before a worker sees them
};

class ConnectionGate {
public:
    // ready gets each connection with a whole request at the front of bytes
    // (and whatever came after it); it owns the descriptor from then on.
    using Ready = std::function<void(int fd, std::string bytes)>;

    ConnectionGate(GateSettings settings, Ready ready);
    ~ConnectionGate(); // closes what still waits
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // Takes a connection (and bytes of it read already); the clock starts now.
    void add(int fd, std::string bytes = "");
    void stop();
    std::size_t waiting() const;

private:
    struct Waiting {
        std::string bytes;
        std::chrono::steady_clock::time_point deadline;
    };
    void run();
    // False when the connection is done with here (handed on or closed).
    bool readFrom(int fd, Waiting& waiting);
    void refuse(int fd, int status, const std::string& message);
    void release(int fd); // closed without a word
    void wake();

    GateSettings m_settings;
    Ready m_ready;
    int m_wakeRead = -1, m_wakeWrite = -1;
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_incoming;
    std::map<int, Waiting> m_waiting; // the poll thread's own
    std::size_t m_count = 0; // waiting + incoming, for the cap
    bool m_stopping = false;
    std::thread m_thread;
};

// Writes a whole short response with one line of text and closes fd.
void answerAndClose(int fd, int status, const std::string& message);

} // namespace tune
