// The MJPEG streams of the page, each on a thread of its own, never on a
// request worker: a dozen open tabs cannot starve the page and the API.
// At most a fixed number stream at once; one more gets a 503 line.
#pragma once

#include "CompositeStream.h"

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tune {

constexpr std::size_t kMaxStreams = 32;

class StreamHub {
public:
    StreamHub(CompositeStream& source, std::size_t max_streams = kMaxStreams);
    ~StreamHub(); // ends every stream
    StreamHub(const StreamHub&) = delete;
    StreamHub& operator=(const StreamHub&) = delete;

    // Takes the connection: streams to it until it closes or stop(), or
    // refuses it when the hub is full.
    void open(int fd);
    void stop();
    std::size_t active() const;

private:
    struct Viewer {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void serve(int fd);
    void reap(); // joins viewers that ended; m_mutex held

    CompositeStream& m_source;
    const std::size_t m_max;
    mutable std::mutex m_mutex;
    std::list<std::unique_ptr<Viewer>> m_viewers;
    std::atomic<bool> m_stopping{false};
};

} // namespace tune
