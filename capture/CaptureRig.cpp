#include "CaptureRig.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "FrameCopy.h"
#include "LoggedValue.h"
#include "SnapshotFiles.h"

namespace skyplan {

CaptureRig::CaptureRig(CaptureHardware& hardware, const std::array<const std::string*, 8>& serials,
                       RTC::MultiCameraImages& record, std::ostream& console, LocalTimeClock clock)
    : m_hardware(hardware)
    , m_serials(serials)
    , m_record(record)
    , m_console(console)
    , m_snapshot(std::move(clock))
    , m_passWait([](PassClock::Clock::time_point due) { std::this_thread::sleep_until(due); })
{ }

void CaptureRig::configure(const CaptureSettings& settings)
{
    m_settings = settings;
    if (!settings.fpsError.empty())
        m_console << "[ERROR MESSEGE]Camera Setting Error = " << settings.fpsError << std::endl;
}

namespace {

// The stamps.csv in the folder of an image sequence or video file.
std::string stampsFileBeside(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "stamps.csv";
}

} // namespace

void CaptureRig::startPassClock()
{
    m_passClock.reset();
    const auto now = PassClock::Clock::now();
    std::string stampsFile;
    for (std::uint32_t i = 0; i < m_cameraNum && i < m_hardware.devices.size(); ++i) {
        const CameraSourceSpec& spec = m_hardware.devices[i].spec();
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
            m_passClock.emplace(offsetsFromTimes(seconds), now);
            return;
        }
        m_console << "[ERROR MESSEGE]Camera Stamps Error = " << stampsFile << ": " << error
                  << "; pacing at " << m_settings.fps << " frames per second" << std::endl;
    }
    m_passClock.emplace(m_settings.fps, now);
}

long CaptureRig::waitForPass()
{
    if (!m_passClock)
        return -1;
    const PassClock::Pass pass = m_passClock->next(PassClock::Clock::now());
    m_passWait(pass.due);
    return pass.frame;
}

void CaptureRig::createSskControl(std::function<void()> retryPause)
{
    m_hardware.ssk = std::make_unique<SskControl>(m_hardware.sdk, m_console, std::move(retryPause));
}

void CaptureRig::destroySskControl()
{
    m_hardware.ssk.reset();
}

void CaptureRig::printOutOfRange()
{
    m_console << "[ERROR MESSEGE]Camera No Connect Or Connection Out Of Range!!" << std::endl;
}

bool CaptureRig::connectCameras()
{
    if (!m_hardware.ssk)
        return false;
    std::string error;
    if (!m_hardware.sdk.load(m_settings.sdk, &error)) {
        m_console << "[ERROR MESSEGE]Camera SDK Load Error = " << error << std::endl;
        return false;
    }
    SskControl& ssk = *m_hardware.ssk;
    switch (ssk.open()) {
    case 0:
        break;
    case 2:
        m_console << "[ERROR MESSEGE]Camera No Connect!!" << std::endl;
        return false;
    default:
        m_console << "[ERROR MESSEGE]Camera Connect Error!!" << std::endl;
        return false;
    }
    // Stored even when out of range, so that releaseCameras refuses a bad count.
    m_cameraNum = static_cast<std::uint32_t>(ssk.getCameraNumber());
    if (m_cameraNum - 1 > 7) {
        printOutOfRange();
        return false;
    }
    m_console << "[MESSEGE]Camera Connect Success!!" << std::endl;
    m_console << "[MESSEGE]Camera Connect Num = " << m_cameraNum << std::endl;
    return openCameras();
}

bool CaptureRig::openCameras()
{
    if (m_cameraNum > 8)
        return false;
    const RigDescription* rig = m_hardware.sdk.rig();
    for (std::uint32_t i = 0; i < m_cameraNum; ++i) {
        CameraFaults faults;
        if (rig && i < rig->cameras.size()) {
            faults.openFails = rig->cameras[i].deviceFails;
            faults.emptyReads = rig->cameras[i].emptyFrameReads;
        }
        CameraSourceSpec spec;
        std::string error;
        const std::string source = cameraSourceText(m_settings, rig, i);
        CameraSource& device = m_hardware.devices[i];
        const bool opened = parseCameraSource(source, spec, &error) &&
            device.open(spec, m_settings.loop, faults, &error);
        if (!opened) {
            if (!error.empty())
                m_console << "[ERROR MESSEGE]Camera Source Error = " << i << ": " << error
                          << std::endl;
            m_console << "[ERROR MESSEGE]Camera Open Error = " << i << std::endl;
            return false;
        }
        device.set(3, 320.0);
        device.set(4, 240.0);
    }
    startPassClock();
    return true;
}

void CaptureRig::sizeRecord()
{
    m_record.images.length(8);
    for (CORBA::ULong k = 0; k < 8; ++k) {
        m_record.images[k].width = 0;
        m_record.images[k].height = 0;
    }
}

bool CaptureRig::releaseCameras()
{
    if (m_cameraNum > 8)
        return false;
    for (std::uint32_t i = 0; i < m_cameraNum; ++i)
        m_hardware.devices[i].release();
    return true;
}

void CaptureRig::closeSdk()
{
    if (m_hardware.ssk)
        m_hardware.ssk->close();
}

void CaptureRig::forgetRequests()
{
    m_control = ControlMemory{};
    m_cameraNum = 0;
    m_snapshot.clear();
}

SlotSerials CaptureRig::currentSerials() const
{
    SlotSerials serials;
    for (std::size_t k = 0; k < serials.size(); ++k)
        serials[k] = *m_serials[k];
    return serials;
}

bool CaptureRig::checkSerials(bool onlyIfChanged)
{
    SlotSerials serials = currentSerials();
    if (onlyIfChanged && m_serialsChecked && serials == m_checkedSerials)
        return true;
    m_checkedSerials = serials;
    m_serialsChecked = true;
    int first = 0, second = 0;
    if (!findDuplicateSerial(serials, first, second))
        return true;
    m_console << "[ERROR MESSEGE]Serial No Duplicate Error!! = [" << slotLetter(first) << "], ["
              << slotLetter(second) << "]: SerialNo_" << slotLetter(first) << " and SerialNo_"
              << slotLetter(second) << " are both \""
              << loggedValue(serials[static_cast<std::size_t>(first)]) << "\"" << std::endl;
    return false;
}

bool CaptureRig::identifySlot(std::uint32_t camera, int& slot)
{
    const SlotSerials serials = currentSerials();
    if (camera > 7) {
        printOutOfRange();
        return false;
    }
    if (!m_hardware.ssk)
        return false;
    const auto id = m_hardware.ssk->getCameraId(static_cast<int>(camera) + 1);
    if (!id) {
        m_console << "[ERROR MESSEGE]Serial No Get Error!!" << std::endl;
        return false;
    }
    const int found = slotForSerial(serials, *id);
    if (found < 0) {
        m_console << "[ERROR MESSEGE]Support Outside Camera Connect!!" << std::endl;
        return false;
    }
    slot = found;
    return true;
}

bool CaptureRig::applyChangeMode()
{
    if (!m_hardware.ssk || m_cameraNum > 8)
        return false;
    for (std::uint32_t n = 1; n <= m_cameraNum; ++n)
        if (m_hardware.ssk->setChangeMode(static_cast<int>(n), m_control.changeMode) != 0)
            return false;
    return true;
}

bool CaptureRig::readControlRequests(const ControlRequests& requests, CaptureAction& action)
{
    return skyplan::readControlRequests(
        m_control, requests, [this] { return applyChangeMode(); }, action);
}

bool CaptureRig::captureAll(CaptureAction action)
{
    m_snapshotFiles.abandon();
    if (action == CaptureAction::Snapshot)
        stampSnapshot();
    for (CORBA::ULong k = 0; k < m_record.images.length(); ++k) {
        m_record.images[k].width = 0;
        m_record.images[k].height = 0;
    }
    const long sceneFrame = waitForPass();
    if (m_settings.timestamps && m_wallClock) {
        // One instant for the whole pass, taken just before the first camera is read.
        const RTC::Time now = m_wallClock();
        m_record.tm = now;
        for (CORBA::ULong k = 0; k < m_record.images.length(); ++k)
            m_record.images[k].tm = now;
    }
    for (std::uint32_t i = 0; i < m_cameraNum; ++i) {
        if (!captureCamera(i, action, sceneFrame)) {
            // A snapshot is kept whole or not at all.
            m_snapshotFiles.abandon();
            return false;
        }
    }
    if (action == CaptureAction::Snapshot && !m_snapshotFiles.commit()) {
        m_console << "[ERROR MESSEGE]Camera Capture File Create Error!!" << std::endl;
        m_console
            << "[ERROR MESSEGE]Camera Capture Snapshot Discarded: its files could not be renamed; "
               "no file of it was kept"
            << std::endl;
        return false;
    }
    return true;
}

bool CaptureRig::captureCamera(std::uint32_t camera, CaptureAction action, long sceneFrame)
{
    if (camera > 7) {
        printOutOfRange();
        return false;
    }
    cv::Mat frame;
    m_hardware.devices[camera].read(frame, sceneFrame);
    int slot = 0;
    if (!identifySlot(camera, slot))
        return false;
    if (frame.cols < 1 || frame.rows < 1) {
        m_console << "[ERROR MESSEGE]Camera Capture Damage!! = [" << slot << "], [" << frame.cols
                  << "], [" << frame.rows << "]" << std::endl;
        return false;
    }
    if (m_record.images.length() != 8)
        sizeRecord();
    if (!putFrameInImage(frame, m_record.images[static_cast<CORBA::ULong>(slot)],
                         m_slotFrames[static_cast<std::size_t>(slot)])) {
        m_console << "[ERROR MESSEGE]Camera Frame Format Error = [" << slot << "], ["
                  << frame.channels() << "]" << std::endl;
        return false;
    }
    if (action == CaptureAction::Snapshot)
        return saveSnapshot(static_cast<std::uint32_t>(slot));
    return true;
}

bool CaptureRig::saveSnapshot(std::uint32_t slot)
{
    if (slot > 7) {
        printOutOfRange();
        return false;
    }
    if (!ensureFolder(captureSnapshotFolder)) {
        m_console << "[ERROR MESSEGE]Camera Capture Folder Create Error!!" << std::endl;
        return false;
    }
    const RTC::CameraImage& image = m_record.images[slot];
    const std::string fileName = captureSnapshotFileName(static_cast<int>(slot), m_snapshot);
    // Written under a temporary name; captureAll renames the set once it is whole.
    if (!m_snapshotFiles.addBgrJpeg(fileName, image.width, image.height, image.pixels.get_buffer(),
                                    image.pixels.length())) {
        m_console << "[ERROR MESSEGE]Camera Capture File Create Error!!" << std::endl;
        m_console << "[ERROR MESSEGE]Camera Capture Snapshot Discarded: slot "
                  << slotLetter(static_cast<int>(slot))
                  << " could not be written; no file of this snapshot was kept" << std::endl;
        return false;
    }
    return true;
}

} // namespace skyplan
