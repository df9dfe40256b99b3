#include "ProgramSettings.h"

#include "SettingText.h"

namespace skyplan {

void declareProgramSettings(RTC::Manager& manager)
{
    // The capture program: camera SDK and camera sources.
    manager.declareSettingKey("camera.sdk.library");
    manager.declareSettingKey("camera.sdk.rig");
    manager.declareSettingKey("camera.sdk.call_log");
    manager.declareSettingKey("camera.sdk.symbol.*");
    manager.declareYesNoSetting("camera.source.loop", false);
    manager.declareSettingKey("camera.source.*");
    // Shared by the capture and the composer.
    manager.declareYesNoSetting(kTimestampsKey, false);
    // The composer: its composing CPU, reported at deactivation.
    manager.declareYesNoSetting("skyplan.composition_cpu", false);
}

} // namespace skyplan
