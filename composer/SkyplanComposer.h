// SkyplanComposer: composes the eight camera frames of each received record
// into one overhead image, publishes it and, on a capture request, saves it.
#pragma once

#include "ComposerControl.h"
#include "ComposerCycle.h"
#include "CompositionCpu.h"
#include "ErrorRecovery.h"
#include "SkyplanComposerProfile.h"
#include "SkyplanControlSVC_impl.h"
#include "SnapshotStamp.h"
#include "composition/Composition.h"

#include <rtm/CorbaPort.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/Manager.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <string>

class SkyplanComposer : public RTC::DataFlowComponentBase {
public:
    explicit SkyplanComposer(RTC::Manager* manager);
    ~SkyplanComposer() override;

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
    // The configuration variables as checked settings; false when out of range.
    bool currentSettings(skyplan::CompositionSettings* settings) const;
    bool checkConfiguration();
    bool composeOverhead();
    bool saveSnapshot();

    // The bound configuration variables in binding order, for the loops that
    // bind them and hand them to the configuration check.
    static int SkyplanComposer::*const integerMembers[];
    static std::string SkyplanComposer::*const displayMembers[];

    // Configuration, bound in this order.
    int m_Angle_B = 0, m_Angle_D = 0, m_Angle_E = 0, m_Angle_F = 0, m_Angle_H = 0;
    int m_Coord_X_A = 0, m_Coord_Y_A = 0, m_Coord_X_B = 0, m_Coord_Y_B = 0;
    int m_Coord_X_C = 0, m_Coord_Y_C = 0, m_Coord_X_D = 0, m_Coord_Y_D = 0;
    int m_Coord_X_E = 0, m_Coord_Y_E = 0, m_Coord_X_F = 0, m_Coord_Y_F = 0;
    int m_Coord_X_G = 0, m_Coord_Y_G = 0, m_Coord_X_H = 0, m_Coord_Y_H = 0;
    std::string m_Display_A, m_Display_B, m_Display_C, m_Display_D;
    std::string m_Display_E, m_Display_F, m_Display_G, m_Display_H;

    RTC::MultiCameraImages m_MultiCaptureDataIn;
    RTC::InPort<RTC::MultiCameraImages> m_MultiCaptureDataInIn;
    RTC::CameraImage m_SkyplanDataOut;
    RTC::OutPort<RTC::CameraImage> m_SkyplanDataOutOut;
    RTC::CorbaPort m_SkyplanControlServPort;
    RTC::CorbaPort m_SkyplanSystemContServPort;

    SkyplanComposeModeSVC_impl m_SkyplanComposeMode;
    SkyplanCaptureModeSVC_impl m_SkyplanCaptureMode;
    SkyplanCaptureTriggerSVC_impl m_SkyplanCaptureTrigger;
    SkyplanProgressSVC_impl m_SkyplanProgress;
    SkyplanResetSVC_impl m_SkyplanReset;

    // m_composeMode, m_captureMode, m_captureTrigger seen in the last cycle.
    skyplan::ComposerControlState m_control;
    // m_snapshotTime and m_snapshotSeq of the last snapshot.
    skyplan::SnapshotStamp m_snapshotStamp;

    skyplan::FastComposition m_composition{skyplan::defaultCompositionThreads()};
    skyplan::CompositionSettings m_settings; // from the last configuration check
    bool m_copyStamp = false; // skyplan.timestamps: the record's tm goes on
    skyplan::Console& m_console = skyplan::standardConsole();
    skyplan::ComposerCycleSteps m_cycleSteps; // the steps of onExecute, on this component
    skyplan::CompositionCpu m_compositionCpu{[this] { return m_composition.workerCpuSeconds(); }};

    // m_retryCount, m_resetRequest, m_recoveryDeclined; last, as it holds *this.
    skyplan::ErrorRecovery m_recovery;
};
