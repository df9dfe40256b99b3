#pragma once
// The rig's cameras: the SDK and its wrapper, discovery and opening of the
// capture devices, change mode, and which slot each camera serves.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "CameraSource.h"
#include "CaptureSettings.h"
#include "Console.h"
#include "SlotLookup.h"
#include "camerasdk/CameraSdk.h"
#include "camerasdk/SskControl.h"

namespace skyplan {

// A rig has at most one camera per slot.
constexpr std::uint32_t kMaxCameras = kCameraSlotCount;

// The serial numbers the component has bound, one per slot.
using SerialBindings = std::array<const std::string*, kCameraSlotCount>;

// What lives for the whole process: the SDK, its wrapper (present from the
// component's initialization to its finalization) and the capture devices.
struct CaptureHardware {
    CameraSdk sdk;
    std::unique_ptr<SskControl> ssk;
    std::array<CameraSource, kMaxCameras> devices;
};

// "Camera No Connect Or Connection Out Of Range!!": a camera count, camera
// index or slot beyond the rig.
void printOutOfRange(Console& console);

class CameraSet {
public:
    // serials are read afresh for every camera of every pass.
    CameraSet(CaptureHardware& hardware, const SerialBindings& serials, Console& console)
        : m_hardware(hardware)
        , m_serials(serials)
        , m_console(console)
    { }

    void configure(const CaptureSettings& settings) { m_settings = settings; }

    // Creates the SDK wrapper; the pause between SDK retries can be replaced.
    void createSskControl(std::function<void()> retryPause = {});
    void destroySskControl() { m_hardware.ssk.reset(); }
    bool hasSskControl() const { return m_hardware.ssk != nullptr; }

    // Loads the SDK, opens it and counts the cameras (one line per outcome).
    bool connect();
    // Opens a capture device per counted camera, each asked for 320 x 240.
    bool open();
    bool release();
    void closeSdk();
    // Deactivation: the count is taken again at the next activation.
    void forgetCount() { m_cameraNum = 0; }

    // The configured serial numbers must differ: false, after one line naming
    // both slots, when two are the same. With onlyIfChanged the check is made
    // only when the serials differ from those checked last.
    bool checkSerials(bool onlyIfChanged);

    // The slot a camera serves in this pass, from the serial number the SDK
    // reports for it; called for each camera of a pass in camera order.
    bool identifySlot(std::uint32_t camera, int& slot);

    // Sends the change mode to every camera; stops at the first refusal.
    bool applyChangeMode(std::int32_t mode);

    // sceneFrame: the frame a scene camera shows (-1: its next).
    void read(std::uint32_t camera, cv::Mat& frame, long sceneFrame)
    {
        m_hardware.devices[camera].read(frame, sceneFrame);
    }
    const CameraSourceSpec& spec(std::uint32_t camera) const
    {
        return m_hardware.devices[camera].spec();
    }
    std::uint32_t cameraNum() const { return m_cameraNum; }

private:
    SlotSerials currentSerials() const;

    CaptureHardware& m_hardware;
    SerialBindings m_serials;
    Console& m_console;
    CaptureSettings m_settings;
    std::uint32_t m_cameraNum = 0;
    SlotSerials m_checkedSerials; // the serials checkSerials saw last
    bool m_serialsChecked = false;
};

} // namespace skyplan
