// RTC::DataFlowComponentBase: the base class of a periodic data-flow
// component; everything lives in RTObject_impl.
#pragma once

#include <rtm/RTC.h>
#include <rtm/RTObject.h>
#include <coil/Time.h>

namespace RTC {

class Manager;

class DataFlowComponentBase : public RTObject_impl {
public:
    explicit DataFlowComponentBase(Manager* manager)
        : RTObject_impl(manager)
    { }
    ~DataFlowComponentBase() override = default;
    void init() { }
};

} // namespace RTC
