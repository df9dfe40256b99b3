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

} // namespace skyplan
