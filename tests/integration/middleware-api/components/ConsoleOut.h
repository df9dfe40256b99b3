// -*- C++ -*-
// ConsoleOut: prints each TimedLong that arrives on its InPort "in".
#ifndef CONSOLEOUT_H
#define CONSOLEOUT_H

#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

using namespace RTC;

class ConsoleOut : public RTC::DataFlowComponentBase {
public:
    ConsoleOut(RTC::Manager* manager);
    ~ConsoleOut();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::TimedLong m_in;
    InPort<RTC::TimedLong> m_inIn;
};

extern "C" {
DLL_EXPORT void ConsoleOutInit(RTC::Manager* manager);
};

#endif // CONSOLEOUT_H
