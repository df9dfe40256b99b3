#include "SlotLookup.h"

namespace skyplan {

int slotForSerial(const SlotSerials& serials, const std::string& serial)
{
  for (int slot = 0; slot < kCameraSlotCount; ++slot)
    if (serials[static_cast<std::size_t>(slot)] == serial)
      return slot;
  return -1;
}

}  // namespace skyplan
