#include "MjpegReader.h"

#include <httplib.h>
#include <opencv2/imgcodecs.hpp>

namespace tunetest {

namespace {

constexpr std::size_t kFramesKept = 64;

} // namespace

StreamReader::StreamReader(int port, std::string path)
    : m_thread([this, port, path] { run(port, path); })
{ }

StreamReader::~StreamReader()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
}

void StreamReader::run(int port, const std::string& path)
{
    std::string buffer;
    auto receive = [&](const char* data, std::size_t length) {
        buffer.append(data, length);
        while (true) {
            std::size_t head = buffer.find("Content-Length: ");
            std::size_t body = buffer.find("\r\n\r\n", head);
            if (head == std::string::npos || body == std::string::npos)
                break;
            std::size_t size = std::stoul(buffer.substr(head + 16));
            if (buffer.size() < body + 4 + size)
                break;
            std::vector<unsigned char> jpeg(buffer.begin() + body + 4,
                                            buffer.begin() + body + 4 + size);
            Frame frame{std::chrono::steady_clock::now(), cv::imdecode(jpeg, cv::IMREAD_COLOR)};
            buffer.erase(0, body + 4 + size);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.push_back(frame);
            // Only the newest frames keep their pixels.
            if (m_frames.size() > kFramesKept)
                m_frames[m_frames.size() - 1 - kFramesKept].image.release();
            m_arrived.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_stop;
    };
    while (true) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(1, 0);
        buffer.clear();
        client.Get(path.c_str(), receive);
    }
}

std::size_t StreamReader::count()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

bool StreamReader::waitFor(std::size_t from, std::chrono::milliseconds timeout,
                           const std::function<bool(const cv::Mat&)>& wanted, Frame& found)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    std::size_t next = from;
    while (true) {
        for (; next < m_frames.size(); ++next) {
            if (!m_frames[next].image.empty() && wanted(m_frames[next].image)) {
                found = m_frames[next];
                return true;
            }
        }
        if (m_arrived.wait_until(lock, deadline) == std::cv_status::timeout &&
            next >= m_frames.size())
            return false;
    }
}

StreamReader::Frame StreamReader::latest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.empty() ? Frame{} : m_frames.back();
}

double meanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& area)
{
    if (a.size() != b.size() || a.empty())
        return 1e9;
    cv::Mat difference;
    cv::absdiff(a(area), b(area), difference);
    cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

int countDifferentBytes(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return cv::countNonZero(difference.reshape(1));
}

} // namespace tunetest
