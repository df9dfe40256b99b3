// -*- C++ -*-
#include "ConsoleIn.h"

static const char* consolein_spec[] = {"implementation_id",
                                       "ConsoleIn",
                                       "type_name",
                                       "ConsoleIn",
                                       "description",
                                       "Console input component",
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
                                       "exec_cxt.periodic.rate",
                                       "50.0",
                                       ""};

ConsoleIn::ConsoleIn(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_outOut("out", m_out)
{ }

ConsoleIn::~ConsoleIn() { }

RTC::ReturnCode_t ConsoleIn::onInitialize()
{
    addOutPort("out", m_outOut);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ConsoleIn::onExecute(RTC::UniqueId ec_id)
{
    if (std::cin.eof()) {
        return RTC::RTC_OK;
    }
    std::cout << "Please input number: ";
    std::cin >> m_out.data;
    if (std::cin.fail()) {
        std::cout << "(end of input)" << std::endl;
        return RTC::RTC_OK;
    }
    setTimestamp(m_out);
    std::cout << "Sending to subscriber: " << m_out.data << std::endl;
    m_outOut.write();
    return RTC::RTC_OK;
}

extern "C" {
void ConsoleInInit(RTC::Manager* manager)
{
    coil::Properties profile(consolein_spec);
    manager->registerFactory(profile, RTC::Create<ConsoleIn>, RTC::Delete<ConsoleIn>);
}
};
