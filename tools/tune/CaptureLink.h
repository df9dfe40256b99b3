// The capture's eight camera frames as the page uses them: an InPort of this
// tool's own connected to the capture's MultiCameraImages OutPort (again
// whenever the connection is lost), keeping the newest record only. The fit
// and the seam figures read that record; a slot's frame is encoded as JPEG
// once per record and slot, at most 10 records a second, whoever watches it.
#pragma once

#include "Composition.h"
#include "NewestRecordLink.h"

#include <client/Client.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tune {

// One record's frames, copied out of the port; never changed after.
struct CaptureRecord {
    std::uint64_t sequence = 0; // 0: none yet
    std::array<std::string, skyplan::kSlotCount> pixels; // BGR rows, as sent
    std::array<int, skyplan::kSlotCount> width{}, height{};

    // Views on the pixels, for the composition library.
    skyplan::Frames frames() const;
};

struct SlotPicture {
    std::uint64_t sequence = 0; // the record it comes from; 0: none
    std::shared_ptr<const std::string> jpeg; // null: the slot had no picture
};

class CaptureLink {
public:
    // port_spec is "COMP:PORT"; the port must write RTC::MultiCameraImages.
    CaptureLink(client::Client& client, std::string port_spec);
    ~CaptureLink();
    CaptureLink(const CaptureLink&) = delete;
    CaptureLink& operator=(const CaptureLink&) = delete;

    // False when the tool's own port cannot be served.
    bool start();
    void stop();

    std::shared_ptr<const CaptureRecord> latest() const; // never null
    // Waits up to timeout for a record newer than after; then slot's frame
    // as JPEG. False when none came (or the link is stopping).
    bool waitNewer(std::uint64_t after, int slot, std::chrono::milliseconds timeout,
                   SlotPicture& picture);
    bool connected() const { return m_link.connected(); }
    std::string problem() const { return m_link.problem(); } // "" while connected
    const std::string& portSpec() const { return m_link.portSpec(); }

private:
    void keep(const RTC::MultiCameraImages& record);
    SlotPicture picture(const std::shared_ptr<const CaptureRecord>& record, int slot);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::shared_ptr<const CaptureRecord> m_latest;
    std::array<SlotPicture, skyplan::kSlotCount> m_pictures; // of m_latest, made when asked
    NewestRecordLink<RTC::MultiCameraImages> m_link; // last: its thread calls keep
};

} // namespace tune
