// Clients that try to starve skyplan-tune: connections that send nothing,
// that send a byte a second (slowloris), and streams that stay open. One
// thread keeps them all going and opens again what the server closes, so
// the pressure holds for as long as the object lives. Shared by the
// starvation test and the tuner's answer-time benchmark.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tunetest {

class LoadClients {
public:
    explicit LoadClients(int port);
    ~LoadClients();
    LoadClients(const LoadClients&) = delete;
    LoadClients& operator=(const LoadClients&) = delete;

    void addIdle(int count);
    void addSlow(int count);
    void addStreams(int count);

    // How many of each are connected now.
    int idleOpen();
    int slowOpen();
    // The first line each stream got ("HTTP/1.1 200 OK", "HTTP/1.1 503 ..."),
    // and the text of the refusals.
    std::vector<std::string> streamStatusLines();
    std::vector<std::string> streamRefusals();
    // Streams that have received more than the head (frames).
    int streamsWithFrames();

private:
    enum class Kind { Idle, Slow, Stream };
    struct Client {
        Kind kind = Kind::Idle;
        int fd = -1;
        std::string received;
        long long nextByteMs = 0;
    };
    void add(Kind kind, int count);
    int connectOne();
    void open(Client& client);
    void run();

    const int m_port;
    std::mutex m_mutex;
    std::vector<Client> m_clients;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Milliseconds one fresh-connection GET of path takes to answer (-1 when
// it did not answer with 200 within 30 s).
double timedGet(int port, const std::string& path);

} // namespace tunetest
