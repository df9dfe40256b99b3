// -*- C++ -*-
// ExtTrigCount: runs on the externally triggered execution context; each
// tick() of its context runs one onExecute, which counts and prints.
#ifndef EXTTRIGCOUNT_H
#define EXTTRIGCOUNT_H

#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/idl/BasicDataTypeSkel.h>

using namespace RTC;

class ExtTrigCount : public RTC::DataFlowComponentBase {
public:
    ExtTrigCount(RTC::Manager* manager);
    ~ExtTrigCount();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::TimedLong m_count;
    OutPort<RTC::TimedLong> m_countOut;
};

extern "C" {
DLL_EXPORT void ExtTrigCountInit(RTC::Manager* manager);
};

#endif // EXTTRIGCOUNT_H
