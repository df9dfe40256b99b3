// The MJPEG streams of the page (the composite, a slot's camera), each on a
// thread of its own, never on a request worker: a dozen open tabs cannot
// starve the page and the API. At most a fixed number stream at once,
// whatever they show; one more gets a 503 line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tune {

constexpr std::size_t kMaxStreams = 32;

// What one stream shows: waits up to timeout for a picture newer than
// *sequence; true with the picture (and *sequence moved on), false when
// none came.
using StreamSource = std::function<bool(std::uint64_t* sequence, std::chrono::milliseconds timeout,
                                        std::shared_ptr<const std::string>* jpeg)>;

class StreamHub {
public:
    explicit StreamHub(std::size_t max_streams = kMaxStreams);
    ~StreamHub(); // ends every stream
    StreamHub(const StreamHub&) = delete;
    StreamHub& operator=(const StreamHub&) = delete;

    // Takes the connection: streams source to it until it closes or stop(),
    // or refuses it when the hub is full.
    void open(int fd, StreamSource source);
    void stop();
    std::size_t active() const;

private:
    struct Viewer {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void serve(int fd, const StreamSource& source);
    void reap(); // joins viewers that ended; m_mutex held

    const std::size_t m_max;
    mutable std::mutex m_mutex;
    std::list<std::unique_ptr<Viewer>> m_viewers;
    std::atomic<bool> m_stopping{false};
};

} // namespace tune
