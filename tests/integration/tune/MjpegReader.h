// The page's MJPEG stream read as a browser reads it, each frame decoded and
// kept with the time it arrived; with the comparison of slot A's pixels that
// tells a moved slot. No test framework here: the benchmark uses it too.
#pragma once

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tunetest {

// Reads the MJPEG stream on its own thread and keeps every frame with the
// time it arrived.
class StreamReader {
public:
    // path: the stream's path on the tuner, with its query.
    explicit StreamReader(int port, std::string path = "/stream.mjpg");
    ~StreamReader();

    struct Frame {
        std::chrono::steady_clock::time_point arrived;
        cv::Mat image;
    };
    std::size_t count();
    // The first frame at index >= from that satisfies wanted, within timeout.
    bool waitFor(std::size_t from, std::chrono::milliseconds timeout,
                 const std::function<bool(const cv::Mat&)>& wanted, Frame& found);
    Frame latest();

private:
    void run(int port, const std::string& path);

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Frame> m_frames;
    bool m_stop = false;
    std::thread m_thread;
};

// Mean absolute difference of two images inside a rectangle.
double meanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& area);

// Bytes in which two images of one size differ.
int countDifferentBytes(const cv::Mat& a, const cv::Mat& b);

// Slot A's area in the composite at the default positions, inside its outline.
const cv::Rect kSlotAArea(110, 10, 300, 150);

} // namespace tunetest
