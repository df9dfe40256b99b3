// -*- C++ -*-
// ConsoleIn: reads numbers from standard input and sends each as a
// TimedLong on its OutPort "out".
#ifndef CONSOLEIN_H
#define CONSOLEIN_H

#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

using namespace RTC;

class ConsoleIn : public RTC::DataFlowComponentBase {
public:
    ConsoleIn(RTC::Manager* manager);
    ~ConsoleIn();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::TimedLong m_out;
    OutPort<RTC::TimedLong> m_outOut;
};

extern "C" {
DLL_EXPORT void ConsoleInInit(RTC::Manager* manager);
};

#endif // CONSOLEIN_H
