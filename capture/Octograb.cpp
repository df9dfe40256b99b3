#include "Octograb.h"

#include <coil/Time.h>
#include <opencv2/core/utils/logger.hpp>

#include "Console.h"
#include "FpsMeter.h"

namespace {

// The SDK, its wrapper and the eight capture devices live for the whole
// process, created closed before the component exists.
skyplan::CaptureHardware g_captureHardware;

} // namespace

Octograb::Octograb(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_MultiCaptureDataOutOut("MultiCaptureDataOut", m_MultiCaptureDataOut)
    , m_NM33CameraControlServPort("NM33CameraControlServ")
    , m_NM33CameraSystemContServPort("NM33CameraSystemContServ")
    , m_rig(g_captureHardware,
            {&m_SerialNo_A, &m_SerialNo_B, &m_SerialNo_C, &m_SerialNo_D, &m_SerialNo_E,
             &m_SerialNo_F, &m_SerialNo_G, &m_SerialNo_H},
            m_MultiCaptureDataOut, skyplan::standardConsole())
    , m_recovery(*this)
{ }

Octograb::~Octograb() { }

std::string Octograb::captureSetting(const std::string& key)
{
    const std::string& fromManager = RTC::Manager::instance().getConfig().getProperty(key);
    if (!fromManager.empty())
        return fromManager;
    return getProperties().getProperty(key);
}

RTC::ReturnCode_t Octograb::onInitialize()
{
    addOutPort("MultiCaptureDataOut", m_MultiCaptureDataOutOut);

    m_NM33CameraControlServPort.registerProvider(
        "NM33ChangeMode", "NM33CameraControlServ::NM33ChangeMode", m_NM33ChangeMode);
    m_NM33CameraControlServPort.registerProvider(
        "NM33CaptureMode", "NM33CameraControlServ::NM33CaptureMode", m_NM33CaptureMode);
    m_NM33CameraControlServPort.registerProvider(
        "NM33CaptureTrigger", "NM33CameraControlServ::NM33CaptureTrigger", m_NM33CaptureTrigger);
    m_NM33CameraSystemContServPort.registerProvider(
        "NM33CameraReset", "NM33CameraSystemContServ::NM33CameraReset", m_NM33CameraReset);
    addPort(m_NM33CameraControlServPort);
    addPort(m_NM33CameraSystemContServPort);
    // A control call wakes the cycle: while it captures nothing it rests
    // between calls (onExecute).
    const auto wake = [this] { wakeExecution(); };
    m_NM33ChangeMode.onSet(wake);
    m_NM33CaptureMode.onSet(wake);
    m_NM33CaptureTrigger.onSet(wake);
    m_NM33CameraReset.onSet(wake);

    bindParameter("SerialNo_A", m_SerialNo_A, "NM33-036233");
    bindParameter("SerialNo_B", m_SerialNo_B, "NM33-036235");
    bindParameter("SerialNo_C", m_SerialNo_C, "NM33-036236");
    bindParameter("SerialNo_D", m_SerialNo_D, "NM33-036240");
    bindParameter("SerialNo_E", m_SerialNo_E, "NM33-036279");
    bindParameter("SerialNo_F", m_SerialNo_F, "NM33-036280");
    bindParameter("SerialNo_G", m_SerialNo_G, "NM33-036284");
    bindParameter("SerialNo_H", m_SerialNo_H, "NM33-036286");

    // The console lines are the program's log: keep the capture library's
    // warnings (end of a sequence, probing of backends) off it.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    m_rig.configure(skyplan::readCaptureSettings(
        [this](const std::string& key) { return captureSetting(key); }));
    m_rig.setWallClock([] {
        const coil::TimeValue now = coil::gettimeofday();
        RTC::Time stamp;
        stamp.sec = static_cast<CORBA::ULong>(now.sec());
        stamp.nsec = static_cast<CORBA::ULong>(now.usec() * 1000);
        return stamp;
    });
    m_rig.createSskControl();
    return RTC::RTC_OK;
}

RTC::ReturnCode_t Octograb::onFinalize()
{
    m_recovery.stop();
    if (!m_rig.hasSskControl())
        return RTC::RTC_ERROR;
    m_rig.closeSdk();
    m_rig.destroySskControl();
    m_rig.releaseCameras();
    return RTC::RTC_OK;
}

RTC::ReturnCode_t Octograb::onActivated(RTC::UniqueId)
{
    if (!m_rig.hasSskControl() || !m_rig.checkSerials(false) || !m_rig.connectCameras())
        return RTC::RTC_ERROR;
    m_rig.sizeRecord();
    return RTC::RTC_OK;
}

RTC::ReturnCode_t Octograb::onDeactivated(RTC::UniqueId)
{
    if (!m_rig.hasSskControl())
        return RTC::RTC_ERROR;
    m_rig.closeSdk();
    m_rig.releaseCameras();
    m_rig.forgetRequests();
    return RTC::RTC_OK;
}

bool Octograb::readControlRequests(skyplan::CaptureAction& action)
{
    skyplan::ControlRequests requests;
    requests.changeMode = m_NM33ChangeMode.GetNM33ChangeMode();
    requests.captureMode = m_NM33CaptureMode.GetNM33CaptureMode();
    requests.trigger = m_NM33CaptureTrigger.GetNM33CaptureTrigger();
    return m_rig.readControlRequests(requests, action);
}

RTC::ReturnCode_t Octograb::onExecute(RTC::UniqueId)
{
    // Serial numbers changed from outside are checked before they are used.
    if (!m_rig.checkSerials(true))
        return RTC::RTC_ERROR;
    skyplan::CaptureAction action = skyplan::CaptureAction::None;
    if (!readControlRequests(action))
        return RTC::RTC_ERROR;

    if (skyplan::capturesImages(action)) {
        const bool captured = m_rig.captureAll(action);
        if (action == skyplan::CaptureAction::Snapshot) {
            // Consumed whether or not the pass succeeded.
            m_NM33CaptureTrigger.ReqNM33CaptureTrigger(0);
            m_rig.snapshotConsumed();
        }
        if (!captured) {
            skyplan::standardConsole().error() << "Camera Capture Error!!";
            return RTC::RTC_ERROR;
        }
        m_MultiCaptureDataOutOut.write();
        skyplan::reportFps();
    } else {
        idleUntilWoken(); // until the next control call
    }

    m_recovery.cycleCompleted();
    return RTC::RTC_OK;
}

RTC::ReturnCode_t Octograb::onAborting(RTC::UniqueId)
{
    return RTC::RTC_OK;
}

RTC::ReturnCode_t Octograb::onError(RTC::UniqueId ec_id)
{
    return m_recovery.onError(ec_id, m_NM33CameraReset.GetNM33CaptureReset());
}

RTC::ReturnCode_t Octograb::onReset(RTC::UniqueId ec_id)
{
    return m_recovery.onReset(ec_id);
}
