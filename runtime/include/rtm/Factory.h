// Factory procedures a component module registers with the manager.
#pragma once

namespace RTC {

class Manager;
class RTObject_impl;

typedef RTObject_impl* (*RtcNewFunc)(Manager* manager);
typedef void (*RtcDeleteFunc)(RTObject_impl* rtc);

template <class Component>
RTObject_impl* Create(Manager* manager)
{
    return new Component(manager);
}

template <class Component>
void Delete(RTObject_impl* rtc)
{
    delete rtc;
}

} // namespace RTC
