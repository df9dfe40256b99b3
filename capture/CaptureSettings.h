#pragma once
// The capture program's process settings, read from the manager's
// configuration (rtc.conf, -f FILE, -o key:value). Documented in README.md.

#include <array>
#include <functional>
#include <string>

#include "camerasdk/CameraSdk.h"
#include "camerasdk/RigDescription.h"
#include "SettingText.h"

namespace skyplan {

struct CaptureSettings {
    SdkSettings sdk;
    std::array<std::string, 8> sources; // camera.source.<index>; empty: not set
    bool loop = false; // camera.source.loop
    double fps = 30; // camera.source.fps: the pass clock without a stamps.csv
    std::string fpsError; // why a camera.source.fps text was not taken
    bool timestamps = false; // skyplan.timestamps: stamp each pass with the wall clock
};

// lookup gives the configured text of a key, empty when it is not set.
CaptureSettings readCaptureSettings(const std::function<std::string(const std::string&)>& lookup);

// The source of camera index i: its camera.source.<i> setting, else the rig
// file's source for that camera, else device index i.
std::string cameraSourceText(const CaptureSettings& settings, const RigDescription* rig,
                             unsigned index);

} // namespace skyplan
