#include "CaptureRig.h"

namespace skyplan {

CaptureRig::CaptureRig(CaptureHardware& hardware, const SerialBindings& serials,
                       RTC::MultiCameraImages& record, Console& console, LocalTimeClock clock)
    : m_console(console)
    , m_cameras(hardware, serials, console)
    , m_snapshot(console, std::move(clock))
    , m_pass(m_cameras, m_snapshot, record, console)
{ }

void CaptureRig::configure(const CaptureSettings& settings)
{
    m_cameras.configure(settings);
    m_pass.configure(settings);
    if (!settings.fpsError.empty())
        m_console.error() << "Camera Setting Error = " << settings.fpsError;
}

bool CaptureRig::openCameras()
{
    if (!m_cameras.open())
        return false;
    m_pass.startClock();
    return true;
}

void CaptureRig::forgetRequests()
{
    m_control = ControlMemory{};
    m_cameras.forgetCount();
    m_snapshot.clear();
}

bool CaptureRig::readControlRequests(const ControlRequests& requests, CaptureAction& action)
{
    return skyplan::readControlRequests(
        m_control, requests, [this] { return applyChangeMode(); }, action);
}

} // namespace skyplan
