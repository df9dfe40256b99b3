// -*- C++ -*-
#include "ConsoleOut.h"

static const char* consoleout_spec[] = {"implementation_id",
                                        "ConsoleOut",
                                        "type_name",
                                        "ConsoleOut",
                                        "description",
                                        "Console output component",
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

ConsoleOut::ConsoleOut(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_inIn("in", m_in)
{ }

ConsoleOut::~ConsoleOut() { }

RTC::ReturnCode_t ConsoleOut::onInitialize()
{
    addInPort("in", m_inIn);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ConsoleOut::onExecute(RTC::UniqueId ec_id)
{
    if (m_inIn.isNew()) {
        m_inIn.read();
        std::cout << "Received: " << m_in.data << std::endl;
        std::cout << "TimeStamp: " << m_in.tm.sec << "[s] ";
        std::cout << m_in.tm.nsec << "[ns]" << std::endl;
    }
    coil::usleep(1000);
    return RTC::RTC_OK;
}

extern "C" {
void ConsoleOutInit(RTC::Manager* manager)
{
    coil::Properties profile(consoleout_spec);
    manager->registerFactory(profile, RTC::Create<ConsoleOut>, RTC::Delete<ConsoleOut>);
}
};
