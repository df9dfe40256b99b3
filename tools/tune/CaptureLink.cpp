#include "CaptureLink.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace tune {

namespace {

// The camera frames change the page's view and the seams only; ten records a
// second are plenty and keep the copying small.
constexpr auto kKeepInterval = std::chrono::milliseconds(100);
constexpr int kJpegQuality = 90;

} // namespace

skyplan::Frames CaptureRecord::frames() const
{
    skyplan::Frames out;
    for (int s = 0; s < skyplan::kSlotCount; ++s)
        out[std::size_t(s)] = {
            width[std::size_t(s)], height[std::size_t(s)],
            reinterpret_cast<const unsigned char*>(pixels[std::size_t(s)].data()),
            pixels[std::size_t(s)].size()};
    return out;
}

CaptureLink::CaptureLink(client::Client& client, std::string port_spec)
    : m_latest(std::make_shared<CaptureRecord>())
    , m_link(client, std::move(port_spec),
             {"IDL:RTC/MultiCameraImages:1.0", "the eight camera frames", "skyplan-tune.capture",
              "capture InPort", "skyplan-tune.capture"},
             kKeepInterval, std::chrono::milliseconds(5),
             [this](const RTC::MultiCameraImages& record) { keep(record); })
{ }

CaptureLink::~CaptureLink()
{
    stop();
}

bool CaptureLink::start()
{
    return m_link.start();
}

void CaptureLink::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_link.stop();
}

void CaptureLink::keep(const RTC::MultiCameraImages& record)
{
    auto kept = std::make_shared<CaptureRecord>();
    for (CORBA::ULong i = 0; i < record.images.length() && i < skyplan::kSlotCount; ++i) {
        const RTC::CameraImage& image = record.images[i];
        const std::size_t bytes = std::size_t(image.width) * image.height * 3;
        if (image.width == 0 || image.height == 0 || image.pixels.length() != bytes)
            continue; // no picture in this slot
        kept->width[i] = image.width;
        kept->height[i] = image.height;
        kept->pixels[i].assign(reinterpret_cast<const char*>(image.pixels.get_buffer()), bytes);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        kept->sequence = m_latest->sequence + 1;
        m_latest = kept;
        m_pictures = {};
    }
    m_changed.notify_all();
}

std::shared_ptr<const CaptureRecord> CaptureLink::latest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latest;
}

SlotPicture CaptureLink::picture(const std::shared_ptr<const CaptureRecord>& record, int slot)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pictures[std::size_t(slot)].sequence == record->sequence)
            return m_pictures[std::size_t(slot)];
    }
    SlotPicture made;
    made.sequence = record->sequence;
    const std::size_t s = std::size_t(slot);
    if (record->width[s] > 0) {
        cv::Mat frame(record->height[s], record->width[s], CV_8UC3,
                      const_cast<char*>(record->pixels[s].data()));
        std::vector<unsigned char> jpeg;
        if (cv::imencode(".jpg", frame, jpeg, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}))
            made.jpeg = std::make_shared<const std::string>(jpeg.begin(), jpeg.end());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_latest == record)
        m_pictures[s] = made;
    return made;
}

bool CaptureLink::waitNewer(std::uint64_t after, int slot, std::chrono::milliseconds timeout,
                            SlotPicture& out)
{
    if (slot < 0 || slot >= skyplan::kSlotCount)
        return false;
    std::shared_ptr<const CaptureRecord> record;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        bool arrived = m_changed.wait_for(lock, timeout,
                                          [&] { return m_stopping || m_latest->sequence > after; });
        if (!arrived || m_stopping || m_latest->sequence <= after)
            return false;
        record = m_latest;
    }
    out = picture(record, slot);
    return true;
}

} // namespace tune
