// -*- C++ -*-
#include "MyServiceProvider.h"

static const char* myserviceprovider_spec[] = {"implementation_id",
                                               "MyServiceProvider",
                                               "type_name",
                                               "MyServiceProvider",
                                               "description",
                                               "MyService Provider Sample component",
                                               "version",
                                               "1.0",
                                               "vendor",
                                               "Skyplan stand-ins",
                                               "category",
                                               "example",
                                               "activity_type",
                                               "DataFlowComponent",
                                               "max_instance",
                                               "10",
                                               "language",
                                               "C++",
                                               "lang_type",
                                               "compile",
                                               ""};

MyServiceProvider::MyServiceProvider(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_MyServicePort("MyService")
{ }

MyServiceProvider::~MyServiceProvider() { }

RTC::ReturnCode_t MyServiceProvider::onInitialize()
{
    m_MyServicePort.registerProvider("myservice0", "MyService", m_myservice0);
    addPort(m_MyServicePort);
    return RTC::RTC_OK;
}

extern "C" {
void MyServiceProviderInit(RTC::Manager* manager)
{
    coil::Properties profile(myserviceprovider_spec);
    manager->registerFactory(profile, RTC::Create<MyServiceProvider>,
                             RTC::Delete<MyServiceProvider>);
}
};
