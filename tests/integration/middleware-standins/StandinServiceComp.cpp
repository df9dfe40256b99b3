// A stand-in for a service component of the middleware's 2.x release: its
// service port lists the provided interface in the port profile but gives
// its reference only in the connector profile, at connect time, under the
// keys STANDIN_SERVICE_KEYS names: "both" (default), "qualified"
// ("<comp>.port.<port>.provided.<type>.<instance>") or "older"
// ("port.<type>.<instance>"). A second port, ValuesServ, serves values of
// several types and, as the middleware does, serves its object only while
// the component is active; each call is logged with the values it brought.
#include "StandinHost.h"
#include "StandinService.hh"

#include <rtm/DataFlowComponentBase.h>
#include <rtm/Manager.h>
#include <rtm/PortBase.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>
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

std::string floatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

class ValuesSVC_impl : public virtual POA_Standin::MyService {
public:
    char* echo(const char* msg) override
    {
        standin::say(std::string("echo ") + msg);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_echoes.push_back(msg);
        return CORBA::string_dup(msg);
    }
    Standin::EchoList* get_echo_history() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto* list = new Standin::EchoList;
        list->length(static_cast<CORBA::ULong>(m_echoes.size()));
        for (CORBA::ULong i = 0; i < list->length(); ++i)
            (*list)[i] = m_echoes[i].c_str();
        return list;
    }
    void set_value(CORBA::Float value) override
    {
        standin::say("set_value " + floatText(value));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
        m_values.push_back(value);
    }
    CORBA::Float get_value() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    Standin::ValueList* get_value_history() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto* list = new Standin::ValueList;
        list->length(static_cast<CORBA::ULong>(m_values.size()));
        for (CORBA::ULong i = 0; i < list->length(); ++i)
            (*list)[i] = m_values[i];
        return list;
    }
    void set_values(const Standin::ValueList& values) override
    {
        std::string text;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (CORBA::ULong i = 0; i < values.length(); ++i) {
            m_values.push_back(values[i]);
            text += " " + floatText(values[i]);
        }
        standin::say("set_values" + text);
    }
    Standin::Mode swap_mode(Standin::Mode next) override
    {
        standin::say("swap_mode " + std::to_string(static_cast<int>(next)));
        return m_mode.exchange(next);
    }
    CORBA::Short scale(CORBA::Short value, CORBA::Boolean negate) override
    {
        standin::say("scale " + std::to_string(value) + (negate ? " negate" : " keep"));
        return static_cast<CORBA::Short>(negate ? -value : value);
    }
    void split(const char* text, Standin::EchoList_out parts) override
    {
        parts = new Standin::EchoList;
        std::string rest = text;
        while (!rest.empty()) {
            std::size_t space = rest.find(' ');
            CORBA::ULong at = parts->length();
            parts->length(at + 1);
            (*parts)[at] = rest.substr(0, space).c_str();
            rest = space == std::string::npos ? "" : rest.substr(space + 1);
        }
    }
    // Returns the value it was given.
    CORBA::Double halve(CORBA::Double& value) override
    {
        CORBA::Double given = value;
        value /= 2;
        return given;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_echoes;
    std::vector<CORBA::Float> m_values;
    CORBA::Float m_value = 0;
    std::atomic<Standin::Mode> m_mode{Standin::IDLE};
};

class ConnectTimeServicePort : public RTC::PortBase {
public:
    ConnectTimeServicePort(const char* name, const char* instance, const char* type,
                           PortableServer::ServantBase* provider)
        : RTC::PortBase(name)
        , m_instance(instance)
        , m_type(type)
        , m_provider(provider)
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
    // As the middleware does: the object answers only while the component
    // is active; its reference stays the same.
    void serveWhileActive() { RTC::Manager::instance().getPOA()->deactivate_object(m_providerId); }
    void serve(bool on)
    {
        try {
            PortableServer::POA_var poa = RTC::Manager::instance().getPOA();
            if (on)
                poa->activate_object_with_id(m_providerId, m_provider);
            else
                poa->deactivate_object(m_providerId);
        } catch (const CORBA::Exception& e) {
            standin::say(std::string("serve failed: ") + e._name());
        }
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
    PortableServer::ServantBase* m_provider;
    PortableServer::ObjectId_var m_providerId;
};

class StandinService : public RTC::DataFlowComponentBase {
public:
    explicit StandinService(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_servicePort("CounterServ", "counter", "Standin::Counter", new CounterSVC_impl)
        , m_valuesPort("ValuesServ", "values", "MyService", new ValuesSVC_impl)
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        m_servicePort.activateProvider();
        addPort(m_servicePort);
        m_valuesPort.activateProvider();
        m_valuesPort.serveWhileActive();
        addPort(m_valuesPort);
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onActivated(RTC::UniqueId) override
    {
        m_valuesPort.serve(true);
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onDeactivated(RTC::UniqueId) override
    {
        m_valuesPort.serve(false);
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onFinalize() override
    {
        m_servicePort.deactivateProvider();
        m_valuesPort.deactivateProvider();
        return RTC::RTC_OK;
    }

private:
    ConnectTimeServicePort m_servicePort;
    ConnectTimeServicePort m_valuesPort;
};

} // namespace

int main(int argc, char** argv)
{
    return standin::run<StandinService>(argc, argv, "StandinService");
}
