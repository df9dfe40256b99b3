#pragma once
// Which camera slot A to H a camera serves, decided by its serial number.

#include <array>
#include <string>

namespace skyplan {

constexpr int kCameraSlotCount = 8;

using SlotSerials = std::array<std::string, kCameraSlotCount>;

// The first slot, in A to H order, configured with exactly this serial number
// (same bytes, same length, case counts, no trimming); -1 when none is.
int slotForSerial(const SlotSerials& serials, const std::string& serial);

// The first two slots, in A to H order, configured with the same serial
// number; false when all eight differ. Such a rig would fill only the
// first of the two and leave the other empty without a word.
bool findDuplicateSerial(const SlotSerials& serials, int& first, int& second);

// Which SDK camera number filled each slot in one capture pass. Two cameras
// that report the same serial number land in the same slot; the second
// is told here instead of overwriting the first and leaving a slot empty.
class PassSlots {
public:
    void clear() { m_camera.fill(0); }
    // Records that camera_number (1 to 8) fills slot; returns the camera
    // number that filled it earlier in this pass, or 0 when it was free.
    int claim(int slot, int camera_number);

private:
    std::array<int, kCameraSlotCount> m_camera{};
};

} // namespace skyplan
