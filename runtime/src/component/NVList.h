// Property sets as the NVLists of the standard interfaces (string values).
#pragma once

#include <coil/Properties.h>
#include <rtm/idl/SDOPackageSkel.h>

namespace RTC {

// Replaces list with one entry per property, in the properties' order.
void toNVList(SDOPackage::NVList& list, const coil::Properties& values);

} // namespace RTC
