// -*- C++ -*-
#include "ComposeModeClient.h"

static const char* composemodeclient_spec[] = {"implementation_id",
                                               "ComposeModeClient",
                                               "type_name",
                                               "ComposeModeClient",
                                               "description",
                                               "Uses the composer's compose mode service",
                                               "version",
                                               "1.0",
                                               "vendor",
                                               "Skyplan stand-ins",
                                               "category",
                                               "example",
                                               "activity_type",
                                               "DataFlowComponent",
                                               "max_instance",
                                               "1",
                                               "language",
                                               "C++",
                                               "lang_type",
                                               "compile",
                                               "exec_cxt.periodic.rate",
                                               "20.0",
                                               ""};

ComposeModeClient::ComposeModeClient(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_SkyplanControlServPort("SkyplanControlServ")
    , m_done(false)
{ }

ComposeModeClient::~ComposeModeClient() { }

RTC::ReturnCode_t ComposeModeClient::onInitialize()
{
    m_SkyplanControlServPort.registerConsumer(
        "SkyplanComposeMode", "SkyplanControlServ::SkyplanComposeMode", m_SkyplanComposeMode);
    addPort(m_SkyplanControlServPort);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ComposeModeClient::onExecute(RTC::UniqueId ec_id)
{
    if (m_done || CORBA::is_nil(m_SkyplanComposeMode._ptr())) {
        return RTC::RTC_OK;
    }
    try {
        m_SkyplanComposeMode->SetSkyplanComposeMode(1);
        std::cout << "compose mode now " << m_SkyplanComposeMode->GetSkyplanComposeMode()
                  << std::endl;
        m_SkyplanComposeMode->SetSkyplanComposeMode(0);
        std::cout << "compose mode now " << m_SkyplanComposeMode->GetSkyplanComposeMode()
                  << std::endl;
    } catch (const CORBA::SystemException& e) {
        std::cout << "call failed: " << e._name() << std::endl;
    }
    m_done = true;
    return RTC::RTC_OK;
}

extern "C" {
void ComposeModeClientInit(RTC::Manager* manager)
{
    coil::Properties profile(composemodeclient_spec);
    manager->registerFactory(profile, RTC::Create<ComposeModeClient>,
                             RTC::Delete<ComposeModeClient>);
}
};
