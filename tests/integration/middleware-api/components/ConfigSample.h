// -*- C++ -*-
// ConfigSample: four configuration parameters in named sets; prints the
// active set and the values whenever they change.
#ifndef CONFIGSAMPLE_H
#define CONFIGSAMPLE_H

#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/idl/BasicDataTypeSkel.h>

#include <vector>

using namespace RTC;

class ConfigSample : public RTC::DataFlowComponentBase {
public:
    ConfigSample(RTC::Manager* manager);
    ~ConfigSample();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onActivated(RTC::UniqueId ec_id);
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    int m_int_param0;
    int m_int_param1;
    double m_double_param0;
    std::string m_str_param0;
    std::vector<double> m_vector_param0;

private:
    std::string m_shown;
};

extern "C" {
DLL_EXPORT void ConfigSampleInit(RTC::Manager* manager);
};

#endif // CONFIGSAMPLE_H
