// A stand-in for a service component of the middleware's 2.x release: its
// service port lists the provided interface in the port profile but gives
// its reference only in the connector profile, at connect time, under the
// keys STANDIN_SERVICE_KEYS names: "both" (default), "qualified"
// ("<comp>.port.<port>.provided.<type>.<instance>") or "older"
// ("port.<type>.<instance>").
#include "StandinHost.h"
#include "StandinService.hh"

#include <rtm/DataFlowComponentBase.h>
#include <rtm/Manager.h>
#include <rtm/PortBase.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

class CounterSVC_impl : public virtual POA_Standin::Counter {
public:
    void SetCount(CORBA::Long value) override { m_value = value; }
    CORBA::Long GetCount() override { return m_value; }

private:
    std::atomic<CORBA::Long> m_value{0};
};

class ConnectTimeServicePort : public RTC::PortBase {
public:
    ConnectTimeServicePort(const char* name, const char* instance, const char* type)
        : RTC::PortBase(name)
        , m_instance(instance)
        , m_type(type)
    {
        addProperty("port.port_type", "CorbaPort");
        appendInterface(instance, type, RTC::PROVIDED);
    }

    // Serves the provider (heap-held, reference-counted) from the manager's POA.
    void activateProvider()
    {
        PortableServer::POA_var poa = RTC::Manager::instance().getPOA();
        m_providerId = poa->activate_object(m_provider);
        CORBA::Object_var ref = poa->id_to_reference(m_providerId);
        CORBA::String_var ior = RTC::Manager::instance().getORB()->object_to_string(ref);
        m_ior = ior.in();
    }
    void deactivateProvider()
    {
        try {
            RTC::Manager::instance().getPOA()->deactivate_object(m_providerId);
        } catch (const CORBA::Exception&) { }
        m_provider->_remove_ref();
    }

protected:
    RTC::ReturnCode_t publishInterfaces(RTC::ConnectorProfile& profile) override
    {
        std::string keys = standin::envOr("STANDIN_SERVICE_KEYS", "both");
        std::string name = getName();
        std::size_t dot = name.find('.');
        std::string qualified = name.substr(0, dot) + ".port." + name.substr(dot + 1) +
            ".provided." + m_type + "." + m_instance;
        if (keys == "both" || keys == "qualified")
            standin::setString(profile.properties, qualified, m_ior);
        if (keys == "both" || keys == "older")
            standin::setString(profile.properties, "port." + m_type + "." + m_instance, m_ior);
        standin::say("published " + keys + " at connect");
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t subscribeInterfaces(const RTC::ConnectorProfile&) override
    {
        return RTC::RTC_OK;
    }
    void unsubscribeInterfaces(const RTC::ConnectorProfile&) override
    {
        standin::say("disconnected");
    }

private:
    std::string m_instance;
    std::string m_type;
    std::string m_ior;
    CounterSVC_impl* m_provider = new CounterSVC_impl;
    PortableServer::ObjectId_var m_providerId;
};

class StandinService : public RTC::DataFlowComponentBase {
public:
    explicit StandinService(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_servicePort("CounterServ", "counter", "Standin::Counter")
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        m_servicePort.activateProvider();
        addPort(m_servicePort);
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onFinalize() override
    {
        m_servicePort.deactivateProvider();
        return RTC::RTC_OK;
    }

private:
    ConnectTimeServicePort m_servicePort;
};

} // namespace

int main(int argc, char** argv)
{
    return standin::run<StandinService>(argc, argv, "StandinService");
}
