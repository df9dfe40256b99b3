// Time stamps of the records inject writes and dump notes.
#pragma once

#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <string>

namespace rtctl {

RTC::Time wallClockNow();
// The record's stamp and the images' stamps, as a capture stamps one pass.
void stamp(RTC::CameraImage& image, const RTC::Time& now);
void stamp(RTC::MultiCameraImages& record, const RTC::Time& now);
// "sec.nanoseconds".
std::string stampText(const RTC::Time& stamp);

} // namespace rtctl
