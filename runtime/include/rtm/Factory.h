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

// Deleted as the Component it was created as: RTObject_impl is incomplete
// here, and deleting through an incomplete type is undefined.
template <class Component>
void Delete(RTObject_impl* rtc)
{
    delete static_cast<Component*>(rtc);
}

} // namespace RTC
