#include "SkyplanComposer.h"

#include "FpsMeter.h"
#include "ComposerCycle.h"
#include "SnapshotFiles.h"
#include "SettingText.h"
#include "SnapshotSet.h"
#include "composition/ComposerParameters.h"

// The integer parameters in binding order (the order of kComposerParameters).
int SkyplanComposer::*const SkyplanComposer::integerMembers[] = {
    &SkyplanComposer::m_Angle_B,   &SkyplanComposer::m_Angle_D,   &SkyplanComposer::m_Angle_E,
    &SkyplanComposer::m_Angle_F,   &SkyplanComposer::m_Angle_H,   &SkyplanComposer::m_Coord_X_A,
    &SkyplanComposer::m_Coord_Y_A, &SkyplanComposer::m_Coord_X_B, &SkyplanComposer::m_Coord_Y_B,
    &SkyplanComposer::m_Coord_X_C, &SkyplanComposer::m_Coord_Y_C, &SkyplanComposer::m_Coord_X_D,
    &SkyplanComposer::m_Coord_Y_D, &SkyplanComposer::m_Coord_X_E, &SkyplanComposer::m_Coord_Y_E,
    &SkyplanComposer::m_Coord_X_F, &SkyplanComposer::m_Coord_Y_F, &SkyplanComposer::m_Coord_X_G,
    &SkyplanComposer::m_Coord_Y_G, &SkyplanComposer::m_Coord_X_H, &SkyplanComposer::m_Coord_Y_H,
};

// The display switches of slots A to H.
std::string SkyplanComposer::*const SkyplanComposer::displayMembers[] = {
    &SkyplanComposer::m_Display_A, &SkyplanComposer::m_Display_B, &SkyplanComposer::m_Display_C,
    &SkyplanComposer::m_Display_D, &SkyplanComposer::m_Display_E, &SkyplanComposer::m_Display_F,
    &SkyplanComposer::m_Display_G, &SkyplanComposer::m_Display_H,
};

SkyplanComposer::SkyplanComposer(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_MultiCaptureDataInIn("MultiCaptureDataIn", m_MultiCaptureDataIn)
    , m_SkyplanDataOutOut("SkyplanDataOut", m_SkyplanDataOut)
    , m_SkyplanControlServPort("SkyplanControlServ")
    , m_SkyplanSystemContServPort("SkyplanSystemContServ")
    , m_recovery(*this)
{
    // Built once: an idle tick only asks whether a record has come.
    m_cycleSteps.hasNewRecord = [this] { return m_MultiCaptureDataInIn.isNew(); };
    m_cycleSteps.readRecord = [this](bool newest) -> const RTC::MultiCameraImages& {
        m_MultiCaptureDataInIn.read();
        while (newest && m_MultiCaptureDataInIn.isNew())
            m_MultiCaptureDataInIn.read();
        return m_MultiCaptureDataIn;
    };
    m_cycleSteps.checkConfiguration = [this] { return checkConfiguration(); };
    m_cycleSteps.compose = [this] { return composeOverhead(); };
    m_cycleSteps.saveSnapshot = [this] { return saveSnapshot(); };
    m_cycleSteps.publish = [this] {
        m_SkyplanDataOutOut.write();
        skyplan::reportFps();
    };
}

SkyplanComposer::~SkyplanComposer() = default;

RTC::ReturnCode_t SkyplanComposer::onInitialize()
{
    addInPort("MultiCaptureDataIn", m_MultiCaptureDataInIn);
    // A record is composed on arrival; the periodic cycle stays for the
    // control requests and error recovery.
    m_MultiCaptureDataInIn.setOnReceived([this] { wakeExecution(); });
    // So do control calls: between them and records the cycle has nothing
    // to do and rests (onExecute).
    const auto wake = [this] { wakeExecution(); };
    m_SkyplanComposeMode.onSet(wake);
    m_SkyplanCaptureMode.onSet(wake);
    m_SkyplanCaptureTrigger.onSet(wake);
    m_SkyplanProgress.onSet(wake);
    m_SkyplanReset.onSet(wake);
    const coil::Properties& settings = RTC::Manager::instance().getConfig();
    m_copyStamp = skyplan::settingIsTrue(settings.getProperty(skyplan::kTimestampsKey));
    m_compositionCpu.setEnabled(
        skyplan::settingIsTrue(settings.getProperty(skyplan::kCompositionCpuKey)));
    addOutPort("SkyplanDataOut", m_SkyplanDataOutOut);

    m_SkyplanControlServPort.registerProvider(
        "SkyplanComposeMode", "SkyplanControlServ::SkyplanComposeMode", m_SkyplanComposeMode);
    m_SkyplanControlServPort.registerProvider(
        "SkyplanCaptureMode", "SkyplanControlServ::SkyplanCaptureMode", m_SkyplanCaptureMode);
    m_SkyplanControlServPort.registerProvider("SkyplanCaptureTrigger",
                                              "SkyplanControlServ::SkyplanCaptureTrigger",
                                              m_SkyplanCaptureTrigger);
    m_SkyplanControlServPort.registerProvider(
        "SkyplanProgress", "SkyplanControlServ::SkyplanProgress", m_SkyplanProgress);
    m_SkyplanSystemContServPort.registerProvider(
        "SkyplanReset", "SkyplanSystemContServ::SkyplanReset", m_SkyplanReset);
    addPort(m_SkyplanControlServPort);
    addPort(m_SkyplanSystemContServPort);

    int parameter = 0;
    for (; parameter < skyplan::kIntegerParameterCount; ++parameter) {
        const skyplan::ParameterSpec& spec = skyplan::kComposerParameters[parameter];
        bindParameter(spec.name, this->*integerMembers[parameter], spec.defaultText);
    }
    for (int slot = 0; slot < skyplan::kSlotCount; ++slot, ++parameter) {
        const skyplan::ParameterSpec& spec = skyplan::kComposerParameters[parameter];
        bindParameter(spec.name, this->*displayMembers[slot], spec.defaultText);
    }
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanComposer::onFinalize()
{
    m_recovery.stop();
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanComposer::onActivated(RTC::UniqueId)
{
    m_MultiCaptureDataIn.images.length(skyplan::kSlotCount);
    for (CORBA::ULong slot = 0; slot < skyplan::kSlotCount; ++slot) {
        m_MultiCaptureDataIn.images[slot].width = 0;
        m_MultiCaptureDataIn.images[slot].height = 0;
    }
    m_SkyplanDataOut.width = 0;
    m_SkyplanDataOut.height = 0;
    // The maps for the configuration are made now rather than while the first
    // records queue up; a bad configuration is reported by the cycle.
    skyplan::CompositionSettings settings;
    if (currentSettings(&settings))
        m_composition.prepare(settings);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanComposer::onDeactivated(RTC::UniqueId)
{
    m_control = skyplan::ComposerControlState();
    m_snapshotStamp.clear();
    const std::string cpu = m_compositionCpu.takeReport();
    if (!cpu.empty())
        m_console.line(cpu);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanComposer::onExecute(RTC::UniqueId)
{
    skyplan::CaptureAction action = skyplan::CaptureAction::None;
    if (!readControlRequests(action))
        return RTC::RTC_ERROR;

    const skyplan::CycleResult result = skyplan::runComposerCycle(action, m_cycleSteps, m_console);
    // Until the next record or control call there is nothing to do.
    if (result != skyplan::CycleResult::Failed &&
        (!skyplan::capturesImages(action) || !m_MultiCaptureDataInIn.isNew()))
        idleUntilWoken();
    switch (result) {
    case skyplan::CycleResult::Completed:
        m_recovery.cycleCompleted();
        return RTC::RTC_OK;
    case skyplan::CycleResult::Skipped:
        return RTC::RTC_OK;
    case skyplan::CycleResult::Failed:
        break;
    }
    return RTC::RTC_ERROR;
}

RTC::ReturnCode_t SkyplanComposer::onAborting(RTC::UniqueId)
{
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanComposer::onError(RTC::UniqueId ec_id)
{
    return m_recovery.onError(ec_id, m_SkyplanReset.GetSkyplanReset());
}

RTC::ReturnCode_t SkyplanComposer::onReset(RTC::UniqueId ec_id)
{
    return m_recovery.onReset(ec_id);
}

bool SkyplanComposer::readControlRequests(skyplan::CaptureAction& action)
{
    action = skyplan::CaptureAction::None;
    const CORBA::Long composeMode = m_SkyplanComposeMode.GetSkyplanComposeMode();
    const CORBA::Long captureMode = m_SkyplanCaptureMode.GetSkyplanCaptureMode();
    const CORBA::Long trigger = m_SkyplanCaptureTrigger.GetSkyplanCaptureTrigger();
    const skyplan::ControlDecision decision =
        skyplan::decideCycle(m_control, composeMode, captureMode, trigger);
    if (!decision.ok)
        return false;
    if (decision.consumeTrigger)
        m_SkyplanCaptureTrigger.ReqSkyplanCaptureTrigger(0);
    action = decision.action;
    return true;
}

bool SkyplanComposer::currentSettings(skyplan::CompositionSettings* settings) const
{
    skyplan::ComposerParameters parameters;
    for (int index = 0; index < skyplan::kIntegerParameterCount; ++index)
        skyplan::integerParameter(parameters, index) = this->*integerMembers[index];
    for (int slot = 0; slot < skyplan::kSlotCount; ++slot)
        skyplan::displayParameter(parameters, slot) = this->*displayMembers[slot];
    return skyplan::checkConfiguration(parameters, settings);
}

bool SkyplanComposer::checkConfiguration()
{
    if (!currentSettings(&m_settings)) {
        m_console.error() << "Configuration Set Error!!";
        return false;
    }
    return true;
}

bool SkyplanComposer::composeOverhead()
{
    // The frames are composed where they arrived; nothing is copied.
    skyplan::Frames frames;
    for (int slot = 0; slot < skyplan::kSlotCount; ++slot) {
        const RTC::CameraImage& image = m_MultiCaptureDataIn.images[slot];
        frames[slot] = skyplan::FrameRef{image.width, image.height, image.pixels.get_buffer(),
                                         image.pixels.length()};
    }
    // Refused before the output is touched, so a bad record leaves it unchanged.
    const std::string problem = skyplan::checkFrames(frames);
    if (!problem.empty()) {
        m_console.error() << "Skyplan Compose Error!! " << problem;
        return false;
    }
    m_SkyplanDataOut.pixels.length(static_cast<CORBA::ULong>(skyplan::kCompositeBytes));
    std::string error;
    m_compositionCpu.start();
    const bool composed =
        m_composition.compose(frames, m_settings, m_SkyplanDataOut.pixels.get_buffer(), &error);
    m_compositionCpu.stop();
    if (!composed) {
        m_console.error() << "Skyplan Compose Error!! " << error;
        return false;
    }
    m_SkyplanDataOut.width = skyplan::kCompositeWidth;
    m_SkyplanDataOut.height = skyplan::kCompositeHeight;
    if (m_copyStamp)
        m_SkyplanDataOut.tm = m_MultiCaptureDataIn.tm;
    return true;
}

bool SkyplanComposer::saveSnapshot()
{
    m_snapshotStamp.stamp();
    if (!skyplan::ensureFolder(skyplan::skyplanSnapshotFolder)) {
        m_console.error() << "Folder Create Error!!";
        return false;
    }
    const std::string name = skyplan::skyplanSnapshotFileName(m_snapshotStamp);
    // Whole or not at all: a full disk leaves no part of a file behind.
    skyplan::SnapshotSet file;
    if (!file.addBgrJpeg(name, m_SkyplanDataOut.width, m_SkyplanDataOut.height,
                         m_SkyplanDataOut.pixels.get_buffer(), m_SkyplanDataOut.pixels.length()) ||
        !file.commit()) {
        m_console.error() << "Skyplan File Create Error!!";
        return false;
    }
    return true;
}
