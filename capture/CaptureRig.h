#pragma once
// The capture component's work on its cameras, apart from the middleware:
// discovery and opening, slot lookup, change mode, the capture pass and the
// snapshot files. The component's lifecycle actions call these operations.

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>

#include "CameraSource.h"
#include "CaptureAction.h"
#include "CaptureSettings.h"
#include "ControlRequests.h"
#include "SlotLookup.h"
#include "SnapshotSet.h"
#include "SnapshotStamp.h"
#include "camerasdk/CameraSdk.h"
#include "camerasdk/SskControl.h"

#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace skyplan {

// What lives for the whole process: the SDK, its wrapper (present from the
// component's initialization to its finalization) and the eight capture devices.
struct CaptureHardware
{
  CameraSdk sdk;
  std::unique_ptr<SskControl> ssk;
  std::array<CameraSource, 8> devices;
};

class CaptureRig
{
public:
  // serials point at the component's eight bound serial numbers, read afresh
  // for every frame; record is the component's published record.
  CaptureRig(CaptureHardware& hardware, const std::array<const std::string*, 8>& serials,
             RTC::MultiCameraImages& record, std::ostream& console,
             LocalTimeClock clock = currentLocalTime);

  void configure(const CaptureSettings& settings) { m_settings = settings; }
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
  bool captureCamera(std::uint32_t camera, CaptureAction action);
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

  CaptureHardware& m_hardware;
  std::array<const std::string*, 8> m_serials;
  RTC::MultiCameraImages& m_record;
  std::ostream& m_console;
  CaptureSettings m_settings;
  ControlMemory m_control;           // m_changeMode, m_captureMode, m_captureTrigger
  std::uint32_t m_cameraNum = 0;
  SnapshotStamp m_snapshot;          // m_snapshotTime, m_snapshotSeq
  SnapshotSet m_snapshotFiles;       // the files of the snapshot being taken
  SlotSerials m_checkedSerials;      // the serials checkSerials saw last
  bool m_serialsChecked = false;
};

}  // namespace skyplan
