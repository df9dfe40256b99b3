// The composite as the page sees it: an InPort of this tool's own, connected
// by the tool to the image OutPort it watches and disconnected when it
// stops. Only the newest record counts (the connection asks for the newest
// only and the reader drops older ones), and each is encoded once as JPEG
// for every viewer, at most 30 per second, so a slow browser never holds up
// the component.
#pragma once

#include "NewestRecordLink.h"

#include <client/Client.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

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
    bool connected() const { return m_link.connected(); }
    // "" while connected; otherwise why not.
    std::string problem() const { return m_link.problem(); }
    const std::string& portSpec() const { return m_link.portSpec(); }

private:
    void encode(const RTC::CameraImage& image);
    void publish(const std::string& jpeg, int width, int height);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    CompositeFrame m_latest;
    std::deque<std::chrono::steady_clock::time_point> m_arrivals;
    NewestRecordLink<RTC::CameraImage> m_link; // last: its thread calls encode
};

} // namespace tune
