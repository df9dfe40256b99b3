// -*- C++ -*-
#include "ConfigSample.h"

#include <sstream>

static const char* configsample_spec[] = {
    "implementation_id", "ConfigSample", "type_name", "ConfigSample", "description",
    "Configuration example component", "version", "1.0", "vendor", "Skyplan stand-ins", "category",
    "example", "activity_type", "DataFlowComponent", "max_instance", "10", "language", "C++",
    "lang_type", "compile", "exec_cxt.periodic.rate", "20.0",
    // Configuration variables
    "conf.default.int_param0", "0", "conf.default.int_param1", "1", "conf.default.double_param0",
    "0.11", "conf.default.str_param0", "hoge", "conf.default.vector_param0", "0.0,1.0,2.0,3.0,4.0",
    ""};

ConfigSample::ConfigSample(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_int_param0(0)
    , m_int_param1(0)
    , m_double_param0(0.0)
{ }

ConfigSample::~ConfigSample() { }

RTC::ReturnCode_t ConfigSample::onInitialize()
{
    bindParameter("int_param0", m_int_param0, "0");
    bindParameter("int_param1", m_int_param1, "1");
    bindParameter("double_param0", m_double_param0, "0.11");
    bindParameter("str_param0", m_str_param0, "hoge");
    bindParameter("vector_param0", m_vector_param0, "0.0,1.0,2.0,3.0,4.0");
    std::cout << "active configuration set: " << m_configsets.getActiveId() << std::endl;
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ConfigSample::onActivated(RTC::UniqueId ec_id)
{
    // The active set's values at once, not at the next cycle.
    m_configsets.update(m_configsets.getActiveId());
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ConfigSample::onExecute(RTC::UniqueId ec_id)
{
    std::ostringstream values;
    values << "[" << m_configsets.getActiveId() << "]"
           << " int_param0: " << m_int_param0 << " int_param1: " << m_int_param1
           << " double_param0: " << m_double_param0 << " str_param0: " << m_str_param0
           << " vector_param0:";
    for (size_t i(0), len(m_vector_param0.size()); i < len; ++i) {
        values << " " << m_vector_param0[i];
    }
    if (values.str() != m_shown) {
        m_shown = values.str();
        std::cout << m_shown << std::endl;
    }
    return RTC::RTC_OK;
}

extern "C" {
void ConfigSampleInit(RTC::Manager* manager)
{
    coil::Properties profile(configsample_spec);
    manager->registerFactory(profile, RTC::Create<ConfigSample>, RTC::Delete<ConfigSample>);
}
};
