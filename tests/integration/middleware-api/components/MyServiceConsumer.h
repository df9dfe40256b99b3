// -*- C++ -*-
// MyServiceConsumer: calls MyService through its service port "MyService"
// with commands read from standard input, one per cycle while a provider
// is connected: echo TEXT, set_value NUMBER, get_value, get_echo_history,
// get_value_history.
#ifndef MYSERVICECONSUMER_H
#define MYSERVICECONSUMER_H

#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/CorbaConsumer.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/idl/BasicDataTypeSkel.h>

#include "MyServiceStub.h"

using namespace RTC;

class MyServiceConsumer : public RTC::DataFlowComponentBase {
public:
    MyServiceConsumer(RTC::Manager* manager);
    ~MyServiceConsumer();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::CorbaPort m_MyServicePort;
    RTC::CorbaConsumer<MyService> m_myservice0;

private:
    bool m_connected;
};

extern "C" {
DLL_EXPORT void MyServiceConsumerInit(RTC::Manager* manager);
};

#endif // MYSERVICECONSUMER_H
