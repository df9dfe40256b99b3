#pragma once
// The capture component's work on its cameras, apart from the middleware:
// discovery and opening, slot lookup, change mode, the capture pass and the
// snapshot files. The component's lifecycle actions call these operations.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "CameraSource.h"
#include "CaptureAction.h"
#include "CaptureSettings.h"
#include "ControlRequests.h"
#include "PassClock.h"
#include "SlotLookup.h"
#include "SnapshotSet.h"
#include "SnapshotStamp.h"
#include "camerasdk/CameraSdk.h"
#include "camerasdk/SskControl.h"

#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace skyplan {

// What lives for the whole process: the SDK, its wrapper (present from the
// component's initialization to its finalization) and the eight capture devices.
struct CaptureHardware {
    CameraSdk sdk;
    std::unique_ptr<SskControl> ssk;
    std::array<CameraSource, 8> devices;
};

class CaptureRig {
public:
    // serials point at the component's eight bound serial numbers, read afresh
    // for every frame; record is the component's published record.
    CaptureRig(CaptureHardware& hardware, const std::array<const std::string*, 8>& serials,
               RTC::MultiCameraImages& record, std::ostream& console,
               LocalTimeClock clock = currentLocalTime);

    void configure(const CaptureSettings& settings);
    // How a pass waits for its time (tests need not wait), and where the
    // wall-clock stamp of a pass comes from when skyplan.timestamps is on.
    void setPassWait(std::function<void(PassClock::Clock::time_point)> wait)
    {
        m_passWait = std::move(wait);
    }
    void setWallClock(std::function<RTC::Time()> clock) { m_wallClock = std::move(clock); }
    // Creates the SDK wrapper; the pause between SDK retries can be replaced.
    void createSskControl(std::function<void()> retryPause = {});
    void destroySskControl();
    bool hasSskControl() const { return m_hardware.ssk != nullptr; }

    // Activation: SDK, camera count, capture devices; then eight 0 x 0 slots.
    bool connectCameras();
    bool openCameras();
    void sizeRecord();
    bool releaseCameras();
    // Deactivation: close the SDK, release the devices, forget request state.
    void closeSdk();
    void forgetRequests();

    // The configured serial numbers must differ: false, after one line naming
    // both slots, when two are the same. With onlyIfChanged the check is made
    // only when the serials differ from those checked last.
    bool checkSerials(bool onlyIfChanged);

    bool identifySlot(std::uint32_t camera, int& slot);
    bool applyChangeMode();
    bool readControlRequests(const ControlRequests& requests, CaptureAction& action);
    // Called after a snapshot cycle: the trigger servant was set back to 0.
    void snapshotConsumed() { m_control.captureTrigger = 0; }

    bool captureAll(CaptureAction action);
    // sceneFrame: the frame a scene camera shows in this pass (-1: its next).
    bool captureCamera(std::uint32_t camera, CaptureAction action, long sceneFrame = -1);
    void stampSnapshot() { m_snapshot.stamp(); }
    // Writes the slot's file of the current snapshot under a temporary name;
    // captureAll renames the whole set when every camera is done.
    bool saveSnapshot(std::uint32_t slot);

    std::uint32_t cameraNum() const { return m_cameraNum; }
    const ControlMemory& control() const { return m_control; }
    const SnapshotStamp& snapshot() const { return m_snapshot; }

private:
    SlotSerials currentSerials() const;
    void printOutOfRange();
    // The pass clock from the opened sources: none when a video device sets
    // the pace, a stamps.csv beside an image sequence, else camera.source.fps.
    void startPassClock();
    // Waits for the pass's time; the scene frame it shows.
    long waitForPass();

    CaptureHardware& m_hardware;
    std::array<const std::string*, 8> m_serials;
    RTC::MultiCameraImages& m_record;
    // The frames the record's slots refer to, each held until its slot gets
    // the next one: the record is published without copying them.
    std::array<cv::Mat, 8> m_slotFrames;
    std::ostream& m_console;
    CaptureSettings m_settings;
    ControlMemory m_control; // m_changeMode, m_captureMode, m_captureTrigger
    std::uint32_t m_cameraNum = 0;
    SnapshotStamp m_snapshot; // m_snapshotTime, m_snapshotSeq
    SnapshotSet m_snapshotFiles; // the files of the snapshot being taken
    SlotSerials m_checkedSerials; // the serials checkSerials saw last
    bool m_serialsChecked = false;
    std::optional<PassClock> m_passClock;
    std::function<void(PassClock::Clock::time_point)> m_passWait;
    std::function<RTC::Time()> m_wallClock;
};

} // namespace skyplan
