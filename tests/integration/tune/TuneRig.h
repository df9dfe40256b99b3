// What the skyplan-tune tests run: a composer on a private omniNames fed
// with the same eight frames 30 times a second by rtctl inject, and
// skyplan-tune on a free loopback port. Everything is a real process,
// ended by its PID.
#pragma once

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TempDir.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tunetest {

using namespace skyplan::test;

// Eight noisy 320 x 240 frames as PNG files, the same every run.
std::vector<std::string> writeFrames(const TempDir& dir);

// A composer streaming composites of the frames; config_file "" keeps the
// repository's configuration.
class ComposerRig {
public:
    ComposerRig(NamingService& ns, const TempDir& work, const std::vector<std::string>& frames,
        const std::string& config_file = "");
    ~ComposerRig();

    CommandResult rtctl(const std::vector<std::string>& args);
    std::string confGet(const std::string& name);
    // One composite as rtctl dump writes it (lossless PNG), read back.
    cv::Mat dumpComposite(const std::string& dir);
    Process& composer() { return *m_composer; }

private:
    NamingService& m_ns;
    std::unique_ptr<Process> m_composer;
    std::unique_ptr<Process> m_feeder;
};

struct HttpAnswer {
    int status = -1;
    std::string body;
};

// skyplan-tune serving the composer's page.
class TuneProgram {
public:
    TuneProgram(NamingService& ns, const std::vector<std::string>& extra_args = {});
    ~TuneProgram();

    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    const std::string& token() const { return m_token; }
    Process& process() { return *m_process; }

    HttpAnswer get(const std::string& path);
    // A POST as the page sends it (its Origin), unless headers say otherwise.
    HttpAnswer post(const std::string& path, const std::string& body,
        std::vector<std::pair<std::string, std::string>> headers = {},
        const std::string& content_type = "application/json");
    HttpAnswer postAsPage(const std::string& path, const std::string& body = "");

private:
    std::unique_ptr<Process> m_process;
    int m_port = 0;
    std::string m_token;
};

// Reads the MJPEG stream on its own thread and keeps every frame with the
// time it arrived.
class StreamReader {
public:
    explicit StreamReader(int port);
    ~StreamReader();

    struct Frame {
        std::chrono::steady_clock::time_point arrived;
        cv::Mat image;
    };
    std::size_t count();
    // The first frame at index >= from that satisfies wanted, within timeout.
    bool waitFor(std::size_t from, std::chrono::milliseconds timeout, const std::function<bool(const cv::Mat&)>& wanted,
        Frame& found);
    Frame latest();

private:
    void run(int port);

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
