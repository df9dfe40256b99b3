// -*- C++ -*-
// ConnectorListen: a TimedLong InPort "in" and OutPort "out" (each record
// received is written again), with connector listeners that print every
// event of both ports.
#ifndef CONNECTORLISTEN_H
#define CONNECTORLISTEN_H

#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/idl/BasicDataTypeSkel.h>

using namespace RTC;

class DataListener : public ConnectorDataListenerT<RTC::TimedLong> {
public:
    DataListener(const char* name)
        : m_name(name)
    { }
    virtual ~DataListener() { }

    virtual void operator()(const ConnectorInfo& info, const TimedLong& data)
    {
        std::cout << "Data Listener: " << m_name << std::endl;
        std::cout << "Profile::name: " << info.name << std::endl;
        std::cout << "Profile::id:   " << info.id << std::endl;
        std::cout << "Data:          " << data.data << std::endl;
    }
    std::string m_name;
};

class ConnListener : public ConnectorListener {
public:
    ConnListener(const char* name)
        : m_name(name)
    { }
    virtual ~ConnListener() { }

    virtual void operator()(const ConnectorInfo& info)
    {
        std::cout << "Connector Listener: " << m_name << std::endl;
        std::cout << "Profile::name: " << info.name << std::endl;
        std::cout << "Profile::id:   " << info.id << std::endl;
        std::cout << "Profile::data_type: " << info.properties["data_type"] << std::endl;
    }
    std::string m_name;
};

class ConnectorListen : public RTC::DataFlowComponentBase {
public:
    ConnectorListen(RTC::Manager* manager);
    ~ConnectorListen();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::TimedLong m_in;
    InPort<RTC::TimedLong> m_inIn;
    RTC::TimedLong m_out;
    OutPort<RTC::TimedLong> m_outOut;
};

extern "C" {
DLL_EXPORT void ConnectorListenInit(RTC::Manager* manager);
};

#endif // CONNECTORLISTEN_H
