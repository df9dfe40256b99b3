// -*- C++ -*-
#include "ExtTrigCount.h"

static const char* exttrigcount_spec[] = {"implementation_id",
                                          "ExtTrigCount",
                                          "type_name",
                                          "ExtTrigCount",
                                          "description",
                                          "Counts the ticks of its context",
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

ExtTrigCount::ExtTrigCount(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_countOut("count", m_count)
{
    m_count.data = 0;
}

ExtTrigCount::~ExtTrigCount() { }

RTC::ReturnCode_t ExtTrigCount::onInitialize()
{
    addOutPort("count", m_countOut);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ExtTrigCount::onExecute(RTC::UniqueId ec_id)
{
    ++m_count.data;
    std::cout << "tick " << m_count.data << std::endl;
    m_countOut.write();
    return RTC::RTC_OK;
}

extern "C" {
void ExtTrigCountInit(RTC::Manager* manager)
{
    coil::Properties profile(exttrigcount_spec);
    manager->registerFactory(profile, RTC::Create<ExtTrigCount>, RTC::Delete<ExtTrigCount>);
}
};
