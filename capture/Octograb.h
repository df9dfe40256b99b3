#pragma once
// Octograb: reads one frame from each connected NM33 camera per cycle, puts
// each in the slot its serial number is configured for, publishes the eight
// slots and, on a snapshot request, saves them as JPEG files.

#include <string>

#include <rtm/CorbaPort.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataOutPort.h>
#include <rtm/Manager.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include "CaptureRig.h"
#include "ErrorRecovery.h"
#include "NM33ControlSVC_impl.h"

class Octograb : public RTC::DataFlowComponentBase {
public:
    explicit Octograb(RTC::Manager* manager);
    ~Octograb() override;

    RTC::ReturnCode_t onInitialize() override;
    RTC::ReturnCode_t onFinalize() override;
    RTC::ReturnCode_t onActivated(RTC::UniqueId ec_id) override;
    RTC::ReturnCode_t onDeactivated(RTC::UniqueId ec_id) override;
    RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id) override;
    RTC::ReturnCode_t onAborting(RTC::UniqueId ec_id) override;
    RTC::ReturnCode_t onError(RTC::UniqueId ec_id) override;
    RTC::ReturnCode_t onReset(RTC::UniqueId ec_id) override;

private:
    bool readControlRequests(skyplan::CaptureAction& action);
    // The capture settings: the manager's configuration first (command line,
    // rtc.conf), then this component's configuration file.
    std::string captureSetting(const std::string& key);

    std::string m_SerialNo_A, m_SerialNo_B, m_SerialNo_C, m_SerialNo_D;
    std::string m_SerialNo_E, m_SerialNo_F, m_SerialNo_G, m_SerialNo_H;

    RTC::MultiCameraImages m_MultiCaptureDataOut;
    RTC::OutPort<RTC::MultiCameraImages> m_MultiCaptureDataOutOut;
    RTC::CorbaPort m_NM33CameraControlServPort;
    RTC::CorbaPort m_NM33CameraSystemContServPort;

    NM33ChangeModeSVC_impl m_NM33ChangeMode;
    NM33CaptureModeSVC_impl m_NM33CaptureMode;
    NM33CaptureTriggerSVC_impl m_NM33CaptureTrigger;
    NM33CameraResetSVC_impl m_NM33CameraReset;

    // m_changeMode, m_captureMode, m_captureTrigger, m_cameraNum,
    // m_snapshotTime and m_snapshotSeq, with the camera work.
    skyplan::CaptureRig m_rig;

    // m_retryCount, m_resetRequest, m_recoveryDeclined; last, as it holds *this.
    skyplan::ErrorRecovery m_recovery;
};
