#include "SlotLookup.h"

namespace skyplan {

int slotForSerial(const SlotSerials& serials, const std::string& serial)
{
    for (int slot = 0; slot < kCameraSlotCount; ++slot)
        if (serials[static_cast<std::size_t>(slot)] == serial)
            return slot;
    return -1;
}

bool findDuplicateSerial(const SlotSerials& serials, int& first, int& second)
{
    for (int a = 0; a < kCameraSlotCount; ++a)
        for (int b = a + 1; b < kCameraSlotCount; ++b)
            if (serials[static_cast<std::size_t>(a)] == serials[static_cast<std::size_t>(b)]) {
                first = a;
                second = b;
                return true;
            }
    return false;
}

} // namespace skyplan
