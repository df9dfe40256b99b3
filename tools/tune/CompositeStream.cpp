#include "CompositeStream.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace tune {

namespace {

using Clock = std::chrono::steady_clock;

// The page shows at most this many frames per second.
constexpr auto kFrameInterval = std::chrono::microseconds(1000000 / 30);
constexpr int kJpegQuality = 90;

} // namespace

CompositeStream::CompositeStream(client::Client& client, std::string port_spec)
    : m_link(
          client, std::move(port_spec),
          {"IDL:RTC/CameraImage:1.0", "images", "skyplan-tune.composite", "InPort", "skyplan-tune"},
          kFrameInterval, std::chrono::milliseconds(2),
          [this](const RTC::CameraImage& image) { encode(image); })
{ }

CompositeStream::~CompositeStream()
{
    stop();
}

bool CompositeStream::start()
{
    return m_link.start();
}

void CompositeStream::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_link.stop(); // disconnects
}

// Each frame is encoded once, whoever watches it.
void CompositeStream::encode(const RTC::CameraImage& image)
{
    const std::size_t bytes = std::size_t(image.width) * image.height * 3;
    if (image.width == 0 || image.height == 0 || image.pixels.length() != bytes)
        return; // not a picture this page can show
    cv::Mat picture(image.height, image.width, CV_8UC3,
                    const_cast<CORBA::Octet*>(image.pixels.get_buffer()));
    std::vector<unsigned char> jpeg;
    if (!cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}))
        return;
    publish(std::string(jpeg.begin(), jpeg.end()), image.width, image.height);
}

void CompositeStream::publish(const std::string& jpeg, int width, int height)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_latest.sequence += 1;
        m_latest.jpeg = std::make_shared<const std::string>(jpeg);
        m_latest.width = width;
        m_latest.height = height;
        auto now = Clock::now();
        m_arrivals.push_back(now);
        while (!m_arrivals.empty() && now - m_arrivals.front() > std::chrono::seconds(2))
            m_arrivals.pop_front();
    }
    m_changed.notify_all();
}

bool CompositeStream::waitNewer(std::uint64_t after, std::chrono::milliseconds timeout,
                                CompositeFrame& frame)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool arrived =
        m_changed.wait_for(lock, timeout, [&] { return m_stopping || m_latest.sequence > after; });
    if (!arrived || m_latest.sequence <= after)
        return false;
    frame = m_latest;
    return true;
}

CompositeFrame CompositeStream::latest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latest;
}

double CompositeStream::framesPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = Clock::now();
    if (m_arrivals.size() < 2 || now - m_arrivals.back() > std::chrono::seconds(1))
        return 0;
    double span = std::chrono::duration<double>(m_arrivals.back() - m_arrivals.front()).count();
    return span > 0 ? (m_arrivals.size() - 1) / span : 0;
}

} // namespace tune
