#include "CapturePass.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "FrameCopy.h"

#include <coil/LoggedValue.h>

namespace skyplan {

namespace {

// The stamps.csv in the folder of an image sequence or video file.
std::string stampsFileBeside(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "stamps.csv";
}

} // namespace

CapturePass::CapturePass(CameraSet& cameras, SnapshotWriter& snapshot,
                         RTC::MultiCameraImages& record, Console& console)
    : m_cameras(cameras)
    , m_snapshot(snapshot)
    , m_record(record)
    , m_console(console)
    , m_wait([](PassClock::Clock::time_point due) { std::this_thread::sleep_until(due); })
{ }

void CapturePass::startClock()
{
    m_clock.reset();
    const auto now = PassClock::Clock::now();
    std::string stampsFile;
    for (std::uint32_t i = 0; i < m_cameras.cameraNum() && i < kMaxCameras; ++i) {
        const CameraSourceSpec& spec = m_cameras.spec(i);
        if (spec.kind == CameraSourceSpec::Kind::Device)
            return; // a video device delivers at its own pace
        if (spec.kind == CameraSourceSpec::Kind::File && stampsFile.empty()) {
            const std::string candidate = stampsFileBeside(spec.path);
            if (std::ifstream(candidate))
                stampsFile = candidate;
        }
    }
    if (!stampsFile.empty()) {
        std::ifstream in(stampsFile);
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<double> seconds;
        std::string error;
        if (parseStampsCsv(text.str(), seconds, &error)) {
            m_clock.emplace(offsetsFromTimes(seconds), now);
            return;
        }
        m_console.error() << "Camera Stamps Error = " << stampsFile << ": " << error
                          << "; pacing at " << m_settings.fps << " frames per second";
    }
    m_clock.emplace(m_settings.fps, now);
}

long CapturePass::waitForPass()
{
    if (!m_clock)
        return -1;
    const PassClock::Pass pass = m_clock->next(PassClock::Clock::now());
    m_wait(pass.due);
    return pass.frame;
}

void CapturePass::sizeRecord()
{
    m_record.images.length(kCameraSlotCount);
    for (CORBA::ULong k = 0; k < kCameraSlotCount; ++k) {
        m_record.images[k].width = 0;
        m_record.images[k].height = 0;
    }
}

bool CapturePass::captureAll(CaptureAction action)
{
    m_snapshot.startPass(action);
    for (CORBA::ULong k = 0; k < m_record.images.length(); ++k) {
        m_record.images[k].width = 0;
        m_record.images[k].height = 0;
    }
    m_passSlots.clear();
    const long sceneFrame = waitForPass();
    if (m_settings.timestamps && m_wallClock) {
        // One instant for the whole pass, taken just before the first camera is read.
        const RTC::Time now = m_wallClock();
        m_record.tm = now;
        for (CORBA::ULong k = 0; k < m_record.images.length(); ++k)
            m_record.images[k].tm = now;
    }
    for (std::uint32_t i = 0; i < m_cameras.cameraNum(); ++i) {
        if (!captureCamera(i, action, sceneFrame)) {
            // A snapshot is kept whole or not at all.
            m_snapshot.abandon();
            return false;
        }
    }
    return action != CaptureAction::Snapshot || m_snapshot.commit();
}

bool CapturePass::captureCamera(std::uint32_t camera, CaptureAction action, long sceneFrame)
{
    if (camera >= kMaxCameras) {
        printOutOfRange(m_console);
        return false;
    }
    cv::Mat frame;
    m_cameras.read(camera, frame, sceneFrame);
    int slot = 0;
    if (!m_cameras.identifySlot(camera, slot))
        return false;
    // Without this check a second camera with the same serial would take the
    // first one's slot without a word and leave another slot empty for good.
    const int camera_number = static_cast<int>(camera) + 1;
    if (const int earlier = m_passSlots.claim(slot, camera_number)) {
        m_console.error() << "Camera Serial Duplicate Error!! = [" << earlier << "], ["
                          << camera_number << "]: cameras " << earlier << " and " << camera_number
                          << " both report \"" << coil::loggedValue(m_cameras.serialOf(slot))
                          << "\"";
        return false;
    }
    if (frame.cols < 1 || frame.rows < 1) {
        m_console.error() << "Camera Capture Damage!! = [" << slot << "], [" << frame.cols << "], ["
                          << frame.rows << "]";
        return false;
    }
    if (m_record.images.length() != kCameraSlotCount)
        sizeRecord();
    if (!putFrameInImage(frame, m_record.images[static_cast<CORBA::ULong>(slot)],
                         m_slotFrames[static_cast<std::size_t>(slot)])) {
        m_console.error() << "Camera Frame Format Error = [" << slot << "], [" << frame.channels()
                          << "]";
        return false;
    }
    if (action == CaptureAction::Snapshot)
        return saveSnapshot(static_cast<std::uint32_t>(slot));
    return true;
}

} // namespace skyplan
