// The composite as the page sees it: an InPort of this tool's own, connected
// by the tool to the image OutPort it watches and disconnected when it
// stops. Only the newest record counts (the connection asks for the newest
// only and the reader drops older ones), and each is encoded once as JPEG
// for every viewer, at most 30 per second, so a slow browser never holds up
// the component.
#pragma once

#include <client/Client.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tune {

struct CompositeFrame {
    std::uint64_t sequence = 0; // 0: none yet
    std::shared_ptr<const std::string> jpeg;
    int width = 0, height = 0;
};

class CompositeStream {
public:
    // port_spec is "COMP:PORT"; the port must write RTC::CameraImage.
    CompositeStream(client::Client& client, std::string port_spec);
    ~CompositeStream();
    CompositeStream(const CompositeStream&) = delete;
    CompositeStream& operator=(const CompositeStream&) = delete;

    // Serves the port and starts connecting (again whenever the connection
    // is lost); false when the port cannot be served at all.
    bool start();
    // Disconnects and stops serving the port.
    void stop();

    // Waits up to timeout for a frame newer than after; false when none came.
    bool waitNewer(std::uint64_t after, std::chrono::milliseconds timeout, CompositeFrame& frame);
    CompositeFrame latest() const;
    // Frames per second arriving over the last two seconds (0 when none).
    double framesPerSecond() const;
    bool connected() const;
    // "" while connected; otherwise why not.
    std::string problem() const;
    const std::string& portSpec() const { return m_spec; }

private:
    struct Port;
    void run();
    bool connect();
    bool stillConnected();
    void receive();
    void publish(const std::string& jpeg, int width, int height);
    void setProblem(const std::string& problem);

    client::Client& m_client;
    const std::string m_spec;
    std::unique_ptr<Port> m_port;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_connected = false;
    std::string m_problem;
    CompositeFrame m_latest;
    std::deque<std::chrono::steady_clock::time_point> m_arrivals;
    std::chrono::steady_clock::time_point m_lastEncoded;
};

} // namespace tune
