// -*- C++ -*-
// MyServiceProvider: provides MyService on its service port "MyService".
#ifndef MYSERVICEPROVIDER_H
#define MYSERVICEPROVIDER_H

#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/idl/BasicDataTypeSkel.h>

#include "MyServiceSVC_impl.h"

using namespace RTC;

class MyServiceProvider : public RTC::DataFlowComponentBase {
public:
    MyServiceProvider(RTC::Manager* manager);
    ~MyServiceProvider();

    virtual RTC::ReturnCode_t onInitialize();

protected:
    RTC::CorbaPort m_MyServicePort;
    MyServiceSVC_impl m_myservice0;
};

extern "C" {
DLL_EXPORT void MyServiceProviderInit(RTC::Manager* manager);
};

#endif // MYSERVICEPROVIDER_H
