#include "CameraSet.h"

#include <coil/LoggedValue.h>
#include <opencv2/videoio.hpp>

#include "SnapshotFiles.h"

namespace skyplan {

void printOutOfRange(Console& console)
{
    console.error() << "Camera No Connect Or Connection Out Of Range!!";
}

void CameraSet::createSskControl(std::function<void()> retryPause)
{
    m_hardware.ssk =
        std::make_unique<SskControl>(m_hardware.sdk, m_console.stream(), std::move(retryPause));
}

bool CameraSet::connect()
{
    if (!m_hardware.ssk)
        return false;
    std::string error;
    if (!m_hardware.sdk.load(m_settings.sdk, &error)) {
        m_console.error() << "Camera SDK Load Error = " << error;
        return false;
    }
    SskControl& ssk = *m_hardware.ssk;
    switch (ssk.open()) {
    case 0:
        break;
    case 2:
        m_console.error() << "Camera No Connect!!";
        return false;
    default:
        m_console.error() << "Camera Connect Error!!";
        return false;
    }
    // Stored even when out of range, so that release refuses a bad count.
    m_cameraNum = static_cast<std::uint32_t>(ssk.getCameraNumber());
    if (m_cameraNum == 0 || m_cameraNum > kMaxCameras) {
        printOutOfRange(m_console);
        return false;
    }
    m_console.message() << "Camera Connect Success!!";
    m_console.message() << "Camera Connect Num = " << m_cameraNum;
    return true;
}

bool CameraSet::open()
{
    if (m_cameraNum > kMaxCameras)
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
                m_console.error() << "Camera Source Error = " << i << ": " << error;
            m_console.error() << "Camera Open Error = " << i;
            return false;
        }
        device.set(cv::CAP_PROP_FRAME_WIDTH, 320.0);
        device.set(cv::CAP_PROP_FRAME_HEIGHT, 240.0);
    }
    return true;
}

bool CameraSet::release()
{
    if (m_cameraNum > kMaxCameras)
        return false;
    for (std::uint32_t i = 0; i < m_cameraNum; ++i)
        m_hardware.devices[i].release();
    return true;
}

void CameraSet::closeSdk()
{
    if (m_hardware.ssk)
        m_hardware.ssk->close();
}

SlotSerials CameraSet::currentSerials() const
{
    SlotSerials serials;
    for (std::size_t k = 0; k < serials.size(); ++k)
        serials[k] = *m_serials[k];
    return serials;
}

bool CameraSet::checkSerials(bool onlyIfChanged)
{
    SlotSerials serials = currentSerials();
    if (onlyIfChanged && m_serialsChecked && serials == m_checkedSerials)
        return true;
    m_checkedSerials = serials;
    m_serialsChecked = true;
    int first = 0, second = 0;
    if (!findDuplicateSerial(serials, first, second))
        return true;
    m_console.error() << "Serial No Duplicate Error!! = [" << slotLetter(first) << "], ["
                      << slotLetter(second) << "]: SerialNo_" << slotLetter(first)
                      << " and SerialNo_" << slotLetter(second) << " are both \""
                      << coil::loggedValue(serials[static_cast<std::size_t>(first)]) << "\"";
    return false;
}

bool CameraSet::identifySlot(std::uint32_t camera, int& slot)
{
    const SlotSerials serials = currentSerials();
    if (camera >= kMaxCameras) {
        printOutOfRange(m_console);
        return false;
    }
    if (!m_hardware.ssk)
        return false;
    const auto id = m_hardware.ssk->getCameraId(static_cast<int>(camera) + 1);
    if (!id) {
        m_console.error() << "Serial No Get Error!!";
        return false;
    }
    const int found = slotForSerial(serials, *id);
    if (found < 0) {
        m_console.error() << "Support Outside Camera Connect!!";
        return false;
    }
    slot = found;
    return true;
}

bool CameraSet::applyChangeMode(std::int32_t mode)
{
    if (!m_hardware.ssk || m_cameraNum > kMaxCameras)
        return false;
    for (std::uint32_t n = 1; n <= m_cameraNum; ++n)
        if (m_hardware.ssk->setChangeMode(static_cast<int>(n), mode) != 0)
            return false;
    return true;
}

} // namespace skyplan
