#include "RecordStamps.h"

#include <coil/Time.h>

#include <cstdio>

namespace rtctl {

RTC::Time wallClockNow()
{
    const coil::TimeValue now = coil::gettimeofday();
    RTC::Time stamp;
    stamp.sec = static_cast<CORBA::ULong>(now.sec());
    stamp.nsec = static_cast<CORBA::ULong>(now.usec() * 1000);
    return stamp;
}

void stamp(RTC::CameraImage& image, const RTC::Time& now)
{
    image.tm = now;
}
void stamp(RTC::MultiCameraImages& record, const RTC::Time& now)
{
    record.tm = now;
    for (CORBA::ULong slot = 0; slot < record.images.length(); ++slot)
        record.images[slot].tm = now;
}

std::string stampText(const RTC::Time& stamp)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lu.%09lu", static_cast<unsigned long>(stamp.sec),
                  static_cast<unsigned long>(stamp.nsec));
    return text;
}

} // namespace rtctl
