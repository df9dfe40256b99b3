#pragma once
// One capture pass: waits for the pass's time, reads every camera into the
// slot it serves, stamps the record and, in a snapshot pass, has every slot
// written to its file.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <opencv2/core.hpp>

#include "CameraSet.h"
#include "CaptureAction.h"
#include "CaptureSettings.h"
#include "Console.h"
#include "PassClock.h"
#include "SnapshotWriter.h"

#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace skyplan {

class CapturePass {
public:
    // record is the component's published record.
    CapturePass(CameraSet& cameras, SnapshotWriter& snapshot, RTC::MultiCameraImages& record,
                Console& console);

    void configure(const CaptureSettings& settings) { m_settings = settings; }
    // How a pass waits for its time (tests need not wait), and where the
    // wall-clock stamp of a pass comes from when skyplan.timestamps is on.
    void setWait(std::function<void(PassClock::Clock::time_point)> wait)
    {
        m_wait = std::move(wait);
    }
    void setWallClock(std::function<RTC::Time()> clock) { m_wallClock = std::move(clock); }

    // The pass clock from the opened cameras: none when a video device sets
    // the pace, a stamps.csv beside an image sequence, else camera.source.fps.
    void startClock();
    // Eight 0 x 0 slots.
    void sizeRecord();

    bool captureAll(CaptureAction action);
    // sceneFrame: the frame a scene camera shows in this pass (-1: its next).
    bool captureCamera(std::uint32_t camera, CaptureAction action, long sceneFrame = -1);
    bool saveSnapshot(std::uint32_t slot) { return m_snapshot.save(m_record, slot); }

private:
    // Waits for the pass's time; the scene frame it shows.
    long waitForPass();

    CameraSet& m_cameras;
    SnapshotWriter& m_snapshot;
    RTC::MultiCameraImages& m_record;
    Console& m_console;
    CaptureSettings m_settings;
    // The frames the record's slots refer to, each held until its slot gets
    // the next one: the record is published without copying them.
    std::array<cv::Mat, kCameraSlotCount> m_slotFrames;
    std::optional<PassClock> m_clock;
    std::function<void(PassClock::Clock::time_point)> m_wait;
    std::function<RTC::Time()> m_wallClock;
};

} // namespace skyplan
