#pragma once
// The capture component's work on its cameras, apart from the middleware:
// the camera set, the capture pass and the snapshot writer, with the control
// requests that decide what a cycle does. The component's lifecycle actions
// call these operations.

#include <cstdint>
#include <functional>

#include "CameraSet.h"
#include "CaptureAction.h"
#include "CapturePass.h"
#include "CaptureSettings.h"
#include "Console.h"
#include "ControlRequests.h"
#include "SnapshotWriter.h"

#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace skyplan {

class CaptureRig {
public:
    // serials point at the component's eight bound serial numbers, read afresh
    // for every frame; record is the component's published record.
    CaptureRig(CaptureHardware& hardware, const SerialBindings& serials,
               RTC::MultiCameraImages& record, Console& console,
               LocalTimeClock clock = currentLocalTime);

    // Prints "Camera Setting Error" for a camera.source.fps out of range.
    void configure(const CaptureSettings& settings);
    void setPassWait(std::function<void(PassClock::Clock::time_point)> wait)
    {
        m_pass.setWait(std::move(wait));
    }
    void setWallClock(std::function<RTC::Time()> clock) { m_pass.setWallClock(std::move(clock)); }
    void createSskControl(std::function<void()> retryPause = {})
    {
        m_cameras.createSskControl(std::move(retryPause));
    }
    void destroySskControl() { m_cameras.destroySskControl(); }
    bool hasSskControl() const { return m_cameras.hasSskControl(); }

    // Activation: SDK, camera count, capture devices and the pass clock; then
    // sizeRecord gives eight 0 x 0 slots.
    bool connectCameras() { return m_cameras.connect() && openCameras(); }
    bool openCameras();
    void sizeRecord() { m_pass.sizeRecord(); }
    bool releaseCameras() { return m_cameras.release(); }
    // Deactivation: close the SDK, release the devices, forget request state.
    void closeSdk() { m_cameras.closeSdk(); }
    void forgetRequests();

    bool checkSerials(bool onlyIfChanged) { return m_cameras.checkSerials(onlyIfChanged); }
    bool identifySlot(std::uint32_t camera, int& slot)
    {
        return m_cameras.identifySlot(camera, slot);
    }
    bool applyChangeMode() { return m_cameras.applyChangeMode(m_control.changeMode); }
    bool readControlRequests(const ControlRequests& requests, CaptureAction& action);
    // Called after a snapshot cycle: the trigger servant was set back to 0.
    void snapshotConsumed() { m_control.captureTrigger = 0; }

    bool captureAll(CaptureAction action) { return m_pass.captureAll(action); }
    bool captureCamera(std::uint32_t camera, CaptureAction action, long sceneFrame = -1)
    {
        return m_pass.captureCamera(camera, action, sceneFrame);
    }
    void stampSnapshot() { m_snapshot.takeStamp(); }
    // Writes the slot's file of the current snapshot under a temporary name;
    // captureAll renames the whole set when every camera is done.
    bool saveSnapshot(std::uint32_t slot) { return m_pass.saveSnapshot(slot); }

    std::uint32_t cameraNum() const { return m_cameras.cameraNum(); }
    const ControlMemory& control() const { return m_control; }
    const SnapshotStamp& snapshot() const { return m_snapshot.stamp(); }

private:
    Console& m_console;
    ControlMemory m_control; // m_changeMode, m_captureMode, m_captureTrigger
    CameraSet m_cameras; // m_cameraNum
    SnapshotWriter m_snapshot; // m_snapshotTime, m_snapshotSeq
    CapturePass m_pass;
};

} // namespace skyplan
